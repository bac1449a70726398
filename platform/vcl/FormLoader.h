#pragma once
// Builds a form from its resource: makes each component by its class name, sets
// its stored properties, parent and owner, puts it in the form's field of the same
// name and binds each stored event to the form's handler of the stored name.

#include "platform/vcl/Controls.h"
#include "platform/vcl/FormResourceParser.h"

#include <map>
#include <variant>

class TForm;

// A form's published members: the fields its components go into and the handlers
// its events may name. Each form class fills one of these.
class FormMembers {
public:
    template <class T>
    void field(const char* name, T*& slot)
    {
        m_fields[name] = Field{[&slot](TComponent* c) {
                                   T* typed = dynamic_cast<T*>(c);
                                   if (typed)
                                       slot = typed;
                                   return typed != nullptr;
                               },
                               false};
    }

    template <class F>
    void handler(const char* name, F* self, void (F::*method)(TObject*))
    {
        m_handlers[name] = TNotifyEvent([self, method](TObject* s) { (self->*method)(s); });
    }
    template <class F>
    void handler(const char* name, F* self, void (F::*method)(TObject*, TTreeNode*))
    {
        m_handlers[name] =
            TTVChangedEvent([self, method](TObject* s, TTreeNode* n) { (self->*method)(s, n); });
    }
    template <class F>
    void handler(const char* name, F* self, void (F::*method)(TObject*, TObject*, int, int, TDragState, bool&))
    {
        m_handlers[name] = TDragOverEvent([self, method](TObject* s, TObject* src, int x, int y, TDragState st,
                                                         bool& accept) { (self->*method)(s, src, x, y, st, accept); });
    }
    template <class F>
    void handler(const char* name, F* self, void (F::*method)(TObject*, TObject*, int, int))
    {
        m_handlers[name] = TDragDropEvent(
            [self, method](TObject* s, TObject* src, int x, int y) { (self->*method)(s, src, x, y); });
    }

private:
    friend class FormReader;
    struct Field {
        std::function<bool(TComponent*)> assign;
        bool assigned;
    };
    using Handler = std::variant<TNotifyEvent, TTVChangedEvent, TDragOverEvent, TDragDropEvent>;
    std::map<AnsiString, Field> m_fields;
    std::map<AnsiString, Handler> m_handlers;
};

// What a component sees of the loading: the stored values in the forms it needs
// and the form's handlers by name.
class FormReader {
public:
    FormReader(AnsiString resourceName, FormMembers& members)
        : m_resource(std::move(resourceName)), m_members(members)
    {
    }

    [[noreturn]] void fail(int line, const std::string& what) const;
    [[noreturn]] void unknownProperty(const FormProperty& property) const;

    long long integer(const FormProperty& property) const;
    bool boolean(const FormProperty& property) const;
    AnsiString string(const FormProperty& property) const;
    AnsiString identifier(const FormProperty& property) const;
    std::vector<AnsiString> set(const FormProperty& property) const;
    QByteArray binary(const FormProperty& property) const;
    // An identifier that must be one of `names`; returns its position there.
    int enumeration(const FormProperty& property, std::initializer_list<const char*> names) const;
    TColor color(const FormProperty& property) const;
    TCursor cursor(const FormProperty& property) const;
    // The shared font properties ("Font.Name", "Font.Height", …); false when the
    // property is not one of them.
    bool fontProperty(const FormProperty& property, TFont& font) const;

    TNotifyEvent notifyHandler(const FormProperty& property) const;
    TTVChangedEvent treeChangedHandler(const FormProperty& property) const;
    TDragOverEvent dragOverHandler(const FormProperty& property) const;
    TDragDropEvent dragDropHandler(const FormProperty& property) const;

    // A component that another property names (e.g. "Images = ImageList1"); read
    // after every component exists.
    void deferReference(const FormProperty& property, std::function<void(TComponent*)> apply);

    // Loads `root` into `form`.
    void load(TForm* form, const FormObject& root);
    // True while some form is being loaded: layout waits until it is complete.
    static bool loading() { return s_loading > 0; }

private:
    template <class E>
    E handlerOf(const FormProperty& property, const char* eventType) const;
    void loadChildren(TForm* form, TComponent* parent, const FormObject& object);

    AnsiString m_resource;
    FormMembers& m_members;
    struct Reference {
        FormProperty property;
        std::function<void(TComponent*)> apply;
    };
    std::vector<Reference> m_references;
    std::vector<TComponent*> m_created;
    static int s_loading;
};

// Makes a component of a stored class name, or null when there is no such class.
TComponent* createComponentOfClass(const AnsiString& className, TComponent* owner);
