/*
 * Turns a parsed form resource into live components, failing with an EReadError that names the
 * resource and line as soon as something does not fit. load() walks the object tree through
 * loadChildren(), and each component gets its stored properties one by one and calls back into the
 * reader to convert the value or look up a handler. References to other components are collected
 * on the way and resolved once the tree is complete, then positions are scaled and Loaded() is
 * called. The created components and pending references pile up in the reader, so one reader
 * serves one load.
 */
#include "platform/vcl/FormLoader.h"

#include "platform/vcl/Forms.h"

#include <QFontMetrics>
#include <algorithm>

// A count rather than a flag: when one form loads another, loading() stays true until the outer
// load is done too.
int FormReader::s_loading = 0;

// Does not return, so the converters below can end in a call to it without a return value.
void FormReader::fail(int line, const std::string& what) const
{
    throw EReadError("Error reading " + m_resource + " at line " + std::to_string(line) + ": " + what);
}

void FormReader::unknownProperty(const FormProperty& property) const
{
    fail(property.line, "property " + property.name + " does not exist");
}

namespace {
const char* kindName(FormValue::Kind kind)
{
    switch (kind) {
    case FormValue::Kind::Integer: return "an integer";
    case FormValue::Kind::Float: return "a number";
    case FormValue::Kind::String: return "a string";
    case FormValue::Kind::Identifier: return "an identifier";
    case FormValue::Kind::Set: return "a set";
    case FormValue::Kind::Binary: return "binary data";
    case FormValue::Kind::List: return "a list";
    case FormValue::Kind::Collection: return "a collection";
    }
    return "a value";
}
} // namespace

// The kind must match exactly: a stored 1.0 is a Float and is refused here, not rounded.
long long FormReader::integer(const FormProperty& p) const
{
    if (p.value.kind != FormValue::Kind::Integer)
        fail(p.line, p.name + " needs an integer, not " + kindName(p.value.kind));
    return p.value.integer;
}

// The two values are stored as identifiers and compared without regard to case; the number 1 or
// the string 'True' is refused.
bool FormReader::boolean(const FormProperty& p) const
{
    if (p.value.isIdentifier("True"))
        return true;
    if (p.value.isIdentifier("False"))
        return false;
    fail(p.line, p.name + " needs True or False");
}

AnsiString FormReader::string(const FormProperty& p) const
{
    if (p.value.kind != FormValue::Kind::String)
        fail(p.line, p.name + " needs a string, not " + kindName(p.value.kind));
    return p.value.text;
}

AnsiString FormReader::identifier(const FormProperty& p) const
{
    if (p.value.kind != FormValue::Kind::Identifier)
        fail(p.line, p.name + " needs an identifier, not " + kindName(p.value.kind));
    return p.value.text;
}

std::vector<AnsiString> FormReader::set(const FormProperty& p) const
{
    if (p.value.kind != FormValue::Kind::Set)
        fail(p.line, p.name + " needs a set, not " + kindName(p.value.kind));
    return p.value.set;
}

QByteArray FormReader::binary(const FormProperty& p) const
{
    if (p.value.kind != FormValue::Kind::Binary)
        fail(p.line, p.name + " needs binary data, not " + kindName(p.value.kind));
    return p.value.binary;
}

// The position in `names` is the result, so callers must list the names in the order of the values
// they stand for. With {"ANSI_CHARSET", "DEFAULT_CHARSET"}, a stored DEFAULT_CHARSET passes the
// first name and returns 1.
int FormReader::enumeration(const FormProperty& p, std::initializer_list<const char*> names) const
{
    const AnsiString id = identifier(p);
    int index = 0;
    for (const char* name : names) {
        if (qstricmp(name, id.c_str()) == 0)
            return index;
        ++index;
    }
    fail(p.line, "'" + id + "' is not a value of " + p.name);
}

TColor FormReader::color(const FormProperty& p) const
{
    // The error is caught and raised again through fail() so that it carries the resource, line
    // and property.
    try {
        return vcl::colorFromValue(p.value);
    } catch (const EReadError&) {
        fail(p.line, p.name + " needs a colour");
    }
}

TCursor FormReader::cursor(const FormProperty& p) const
{
    try {
        return vcl::cursorFromValue(p.value);
    } catch (const EReadError&) {
        fail(p.line, p.name + " needs a cursor");
    }
}

bool FormReader::fontProperty(const FormProperty& p, TFont& font) const
{
    // For "Font.Height" the dot is at 4, so the part from 5 on, "Height", picks the branch.
    const AnsiString sub = p.name.substr(p.name.find('.') + 1);
    if (sub == "Name")
        font.Name = string(p);
    else if (sub == "Height")
        font.Height = int(integer(p));
    else if (sub == "Color")
        font.Color = color(p);
    else if (sub == "Charset") {
        if (p.value.kind == FormValue::Kind::Integer)
            font.Charset = int(p.value.integer);
        else
            font.Charset = enumeration(p, {"ANSI_CHARSET", "DEFAULT_CHARSET"}); // 0, 1
    } else if (sub == "Style") {
        // The stored set is the whole style, so earlier bits are cleared first. Each name sets the
        // bit of its place in kStyles: [fsBold, fsUnderline] gives 1 | 4 = 5.
        font.Style = 0;
        for (const AnsiString& s : set(p)) {
            static const char* const kStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
            auto it = std::find_if(std::begin(kStyles), std::end(kStyles),
                                   [&s](const char* k) { return qstricmp(k, s.c_str()) == 0; });
            if (it == std::end(kStyles))
                fail(p.line, "unknown font style '" + s + "'");
            font.Style |= 1u << (it - std::begin(kStyles));
        }
    } else
        return false;
    return true;
}

// The variant remembers which event type a handler was registered as, so a handler with the wrong
// signature stops the load here instead of being called with the wrong arguments later.
template <class E>
E FormReader::handlerOf(const FormProperty& p, const char* eventType) const
{
    const AnsiString name = identifier(p);
    auto it = m_members.m_handlers.find(name);
    if (it == m_members.m_handlers.end())
        fail(p.line, "handler " + name + " for " + p.name + " does not exist");
    if (const E* handler = std::get_if<E>(&it->second))
        return *handler;
    fail(p.line, "handler " + name + " does not fit " + p.name + " (" + eventType + ")");
}

TNotifyEvent FormReader::notifyHandler(const FormProperty& p) const
{
    return handlerOf<TNotifyEvent>(p, "TNotifyEvent");
}
TTVChangedEvent FormReader::treeChangedHandler(const FormProperty& p) const
{
    return handlerOf<TTVChangedEvent>(p, "TTVChangedEvent");
}
TDragOverEvent FormReader::dragOverHandler(const FormProperty& p) const
{
    return handlerOf<TDragOverEvent>(p, "TDragOverEvent");
}
TDragDropEvent FormReader::dragDropHandler(const FormProperty& p) const
{
    return handlerOf<TDragDropEvent>(p, "TDragDropEvent");
}

void FormReader::deferReference(const FormProperty& property, std::function<void(TComponent*)> apply)
{
    // Called for its check alone: a value that is not an identifier fails now, with its line, and
    // not when the references are resolved.
    identifier(property);
    m_references.push_back({property, std::move(apply)});
}

void FormReader::load(TForm* form, const FormObject& root)
{
    // Lowers the count in a destructor because fail() leaves load() by an exception; otherwise
    // loading() would stay true for good.
    struct LoadingScope {
        LoadingScope() { ++s_loading; }
        ~LoadingScope() { --s_loading; }
    };
    {
        LoadingScope scope;
        // Checked before the form is touched, so a resource of another class leaves it unchanged.
        if (qstricmp(root.className.c_str(), form->ClassName()) != 0)
            fail(root.line, "the resource holds " + root.className + ", not " + form->ClassName());
        form->SetName(root.name);
        for (const FormProperty& p : root.properties)
            form->ReadProperty(p, *this);
        loadChildren(form, form, root);

        // The whole tree exists by now, so a property may name a component that comes later in the
        // resource.
        for (const Reference& ref : m_references) {
            TComponent* target = form->FindComponent(ref.property.value.text);
            if (!target)
                fail(ref.property.line, "component " + ref.property.value.text + " does not exist");
            ref.apply(target);
        }
        // A published field without a component would leave the form's code with a pointer nobody
        // set, so the load fails instead.
        for (const auto& [name, field] : m_members.m_fields)
            if (!field.assigned)
                fail(root.line, "field " + AnsiString(form->ClassName()) + "." + name +
                                    " has no component in the resource");
        const int runtimeTextHeight = QFontMetrics(form->Font().toQFont()).height();
        // A design height of 13 and a measured height of 16 pass 16 and 13 to every control. Equal
        // heights need no scaling, and a measured height of 0 is no usable factor.
        if (runtimeTextHeight > 0 && runtimeTextHeight != form->DesignTextHeight()) {
            // Stored positions were made with other font metrics: scale them all.
            form->ChangeScale(runtimeTextHeight, form->DesignTextHeight());
            for (TComponent* c : m_created)
                if (auto* control = dynamic_cast<TControl*>(c))
                    control->ChangeScale(runtimeTextHeight, form->DesignTextHeight());
        }
    }
    // Runs after the scope has ended, so loading() is false again unless an outer load is still
    // going. Components come in creation order, a parent before its children, and the form last.
    for (TComponent* c : m_created)
        c->Loaded();
    form->Loaded();
}

// Goes depth first: a component is created, named, stored in its field, given its parent and its
// properties, and then its own children follow.
void FormReader::loadChildren(TForm* form, TComponent* parent, const FormObject& object)
{
    for (const FormObject& child : object.children) {
        // Names are looked up in the form, not in the parent, so they must be unique across all
        // nesting levels.
        if (form->FindComponent(child.name))
            fail(child.line, "a component named " + child.name + " exists already");
        // The form is the owner at every depth; `parent` matters just for where a control is
        // placed.
        TComponent* component = createComponentOfClass(child.className, form);
        if (!component)
            fail(child.line, "class " + child.className + " not found");
        m_created.push_back(component);
        component->SetName(child.name);
        auto field = m_members.m_fields.find(child.name);
        if (field == m_members.m_fields.end())
            fail(child.line, "the form has no field " + child.name);
        // The field's dynamic_cast decides: a component of another type leaves the slot as it was
        // and returns false.
        if (!field->second.assign(component))
            fail(child.line, "field " + child.name + " does not hold a " + child.className);
        field->second.assigned = true;

        // Components that are not controls have no place on the screen and skip this. A control
        // needs a TWinControl around it, and gets it before its properties are read.
        if (auto* control = dynamic_cast<TControl*>(component)) {
            auto* parentControl = dynamic_cast<TWinControl*>(parent);
            if (!parentControl)
                fail(child.line, child.name + " cannot be placed in " + parent->Name());
            control->SetParent(parentControl);
        }
        for (const FormProperty& p : child.properties)
            component->ReadProperty(p, *this);
        loadChildren(form, component, child);
    }
}
