/*
 * Holds component ownership, the exception barrier for event handlers and the counted heap calls.
 * A component joins its owner's list on construction and leaves it on destruction, so deleting an
 * owner deletes what it still owns. GetMem and FreeMem update g_heap, where taken minus released
 * is the number of blocks outstanding.
 */
#include "platform/vcl/Classes.h"

#include "platform/vcl/FormLoader.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TComponent::TComponent(TComponent* AOwner) : m_owner(AOwner)
{
    if (m_owner)
        m_owner->m_components.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (m_owner)
        m_owner->removeComponent(this);
}

void TComponent::DestroyComponents()
{
    // Newest first. The last entry is read afresh each round, since a destructor may remove other
    // components too.
    while (!m_components.empty()) {
        TComponent* last = m_components.back();
        delete last; // its destructor takes it out of the list
    }
}

void TComponent::removeComponent(TComponent* component)
{
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end())
        m_components.erase(it);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    for (TComponent* c : m_components)
        if (c->Name() == name)
            return c;
    return nullptr;
}

void TComponent::ReadProperty(const FormProperty& property, FormReader& reader)
{
    reader.unknownProperty(property);
}

void CallHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (Exception& e) {
        if (Application)
            Application->HandleException(&e);
    } catch (std::exception& e) {
        // Wrapped because HandleException is given an Exception; without an Application the error
        // is dropped.
        Exception wrapped(e.what());
        if (Application)
            Application->HandleException(&wrapped);
    }
}

namespace {
HeapCounters g_heap;
}

void* GetMem(std::size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw EOutOfMemory();
    ++g_heap.taken;
    return block;
}

void* AllocMem(std::size_t size)
{
    void* block = GetMem(size);
    std::memset(block, 0, size);
    return block;
}

void FreeMem(void* block)
{
    if (!block)
        return;
    ++g_heap.released;
    std::free(block);
}

HeapCounters heapCounters() { return g_heap; }
