#pragma once
// The class library's object model: components with names and owners, the event
// types the program binds, string lists and reference lists, and the counted heap
// blocks that handlers take and release.

#include "platform/vcl/System.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

class TPersistent : public TObject {};

class TComponent;
struct FormProperty;
class FormReader;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const AnsiString& Name() const { return m_name; }
    void SetName(const AnsiString& name) { m_name = name; }
    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(size_t(index)); }
    TComponent* FindComponent(const AnsiString& name) const;

    // Called once the whole form resource has been read into the owner.
    virtual void Loaded() {}
    // Reads one stored property; an unknown name raises EReadError with its line.
    virtual void ReadProperty(const FormProperty& property, FormReader& reader);

protected:
    // Frees the owned components now, newest first, as the owner's destructor does.
    void DestroyComponents();

private:
    void removeComponent(TComponent* component);

    AnsiString m_name;
    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
};

// Runs a handler of the program's own from inside the platform. Any exception that
// leaves it goes to the application's default exception display, so that no
// exception ever travels through the toolkit's frames.
void CallHandler(const std::function<void()>& handler);

class TStringList : public TObject {
public:
    void Clear() { m_strings.clear(); }
    int Add(const AnsiString& text)
    {
        m_strings.push_back(text);
        return int(m_strings.size()) - 1;
    }
    int Count() const { return int(m_strings.size()); }
    const AnsiString& Strings(int index) const { return m_strings.at(size_t(index)); }
    const AnsiString& operator[](int index) const { return Strings(index); }

private:
    std::vector<AnsiString> m_strings;
};

// A list of references; freeing it leaves what it refers to alone.
class TList : public TObject {
public:
    int Add(void* item)
    {
        m_items.push_back(item);
        return int(m_items.size()) - 1;
    }
    int Count() const { return int(m_items.size()); }
    void* Items(int index) const { return m_items.at(size_t(index)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<void*> m_items;
};

// Heap blocks for buffers the program takes and gives back. Taking one that cannot
// be had raises EOutOfMemory. The counters let a test see that every block taken
// was released exactly once.
void* GetMem(std::size_t size);
void* AllocMem(std::size_t size); // zero-filled
void FreeMem(void* block);
struct HeapCounters {
    long taken = 0;
    long released = 0;
};
HeapCounters heapCounters();
