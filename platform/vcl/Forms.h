#pragma once
// Forms (top-level windows built from a form resource) and the application object.

#include "platform/vcl/Controls.h"

#include <functional>
#include <new>

class FormMembers;

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // The class name that names the form's resource ("TForm1").
    virtual const char* ClassName() const = 0;
    // The form's published fields and handlers.
    virtual void DeclareMembers(FormMembers& members) = 0;

    void Show();
    void Close();
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientSize(int width, int height);
    TPosition Position() const { return m_position; }
    // The metrics the stored layout was made with.
    int DesignPixelsPerInch() const { return m_pixelsPerInch; }
    int DesignTextHeight() const { return m_textHeight; }
    // The ratio every stored position and size was scaled by when the form was
    // built: the run-time text height of the form's font to DesignTextHeight()
    // (1:1 when they agree).
    int ScaleNumerator() const { return m_scaleM; }
    int ScaleDenominator() const { return m_scaleD; }
    // The client area is what scales; the window system's frame does not.
    void ChangeScale(int M, int D) override;

    TNotifyEvent OnCreate;

    void ReadProperty(const FormProperty& property, FormReader& reader) override;

    // Creation steps 2 and 3: load the resource, then run OnCreate.
    void loadFromResource();
    void DoCreate();

protected:
    void captionChanged() override;
    void boundsChanged() override;

private:
    friend class FormWindow;
    void windowClosed();

    TPosition m_position = poDefaultPosOnly;
    int m_pixelsPerInch = 96;
    int m_textHeight = 13;
    int m_scaleM = 1;
    int m_scaleD = 1;
    bool m_shownOnce = false;
};

using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    // True once Initialize has initialised COM for the GUI thread.
    bool ComInitialized() const { return m_comInitialized; }

    AnsiString Title;
    TMessageEvent OnMessage;
    TForm* MainForm() const { return m_mainForm; }

    // Allocates the form, points `reference` at it at once, loads its resource and
    // runs its OnCreate. On failure frees the half-made form, empties `reference`
    // and re-raises.
    template <class T>
    void CreateForm(T*& reference)
    {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        T* form = nullptr;
        try {
            form = new (memory) T(this);
        } catch (...) {
            ::operator delete(memory);
            reference = nullptr;
            throw;
        }
        try {
            form->loadFromResource();
            form->DoCreate();
            formCreated(form);
        } catch (...) {
            delete form;
            reference = nullptr;
            throw;
        }
    }

    // Runs the message loop until the main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // The default exception display.
    void HandleException(Exception* e);
    void ShowException(Exception* e);

    // Takes every queued message and every pending toolkit event, then returns.
    void ProcessMessages();

    // Hands a message from the platform's queue (or a toolkit input event turned
    // into one) to the pre-filter, then to its window. Returns true when the
    // message went no further than the pre-filter.
    bool processMessage(MSG& message);
    // A form going away stops being the main form.
    void formDestroyed(TForm* form);

private:
    void formCreated(TForm* form);

    TForm* m_mainForm = nullptr;
    bool m_comInitialized = false;
    bool m_terminated = false;
};

extern TApplication* Application;

namespace vcl {
// The program's entry: starts the platform (toolkit, application and screen
// objects, OLE for the GUI thread), runs `mainBlock`, shuts the platform down and
// returns the process's exit code: 0, or 1 after an exception that left the main
// block, which is shown in the fatal "Application Error" box.
int runMainBlock(const char* programFile, const std::function<void()>& mainBlock);
} // namespace vcl
