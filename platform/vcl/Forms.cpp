#include "platform/vcl/Forms.h"

#include "platform/vcl/AlignLayout.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormLoader.h"
#include "platform/vcl/MessageQueue.h"
#include "platform/win32/Ole.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <cstdio>

TApplication* Application = nullptr;

namespace {
// The frame a sizeable window had around its client area where the layout was
// made: Width and Height are outer sizes, the window system draws its own frame.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 30;
} // namespace

// ---------------------------------------------------------------- TForm

class FormWindow final : public QWidget {
public:
    explicit FormWindow(TForm* form) : m_form(form) {}

protected:
    // Accepts every close request, then tells the form, which decides whether the program ends.
    // The widget is only hidden, so the form can be shown again.
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        m_form->windowClosed();
    }

private:
    // Used on close without a null check, so the form has to outlive its window.
    TForm* m_form;
};

namespace {
// A form is a frame to assistive technology, as top-level windows are; the
// toolkit would describe a plain top-level widget as a filler.
QAccessibleInterface* formAccessible(const QString&, QObject* object)
{
    if (auto* window = dynamic_cast<FormWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}
} // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    static const bool factoryInstalled = (QAccessible::installFactory(formAccessible), true);
    (void)factoryInstalled;
    auto* window = new FormWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const QIcon icon(QStringLiteral(":/icons/MAINICON"));
    if (!icon.isNull())
        window->setWindowIcon(icon);
    setWidget(window);
    m_color = clBtnFace;
}

// The application is told first so that it never keeps a dangling main form. During the
// application's own destruction the global is already null and this step is skipped.
TForm::~TForm()
{
    if (Application)
        Application->formDestroyed(this);
    DestroyComponents();
}

int TForm::ClientWidth() const { return std::max(0, Width() - kFrameWidth); }
int TForm::ClientHeight() const { return std::max(0, Height() - kFrameHeight); }

// Takes a client size but stores the outer one: 400 x 300 becomes bounds of 408 x 330.
void TForm::SetClientSize(int width, int height)
{
    SetBounds(Left(), Top(), width + kFrameWidth, height + kFrameHeight);
}

// Scales the client area by M/D and adds the unscaled frame back. With M = 16, D = 13 and an outer
// width of 408, the client width 400 becomes 492 and the new outer width is 500. The ratio is
// recorded even when nothing needs scaling; a zero D returns before any division.
void TForm::ChangeScale(int M, int D)
{
    m_scaleM = M;
    m_scaleD = D;
    if (M == D || D == 0)
        return;
    const int width = vcl::mulDiv(ClientWidth(), M, D);
    const int height = vcl::mulDiv(ClientHeight(), M, D);
    // A form that takes its parent's font leaves the height alone; only a font of its own is
    // scaled here.
    if (!m_parentFont) {
        m_font.Height = vcl::mulDiv(m_font.Height, M, D);
        ownFontChanged();
    }
    m_bounds.setSize(QSize(width + kFrameWidth, height + kFrameHeight));
    boundsChanged();
    // Taken after the new size is in place, so that anchoring starts from the scaled layout.
    recordAnchorOrigin();
}

void TForm::boundsChanged()
{
    // The window's widget is its client area.
    if (widget() && widget()->size() != QSize(ClientWidth(), ClientHeight()))
        widget()->resize(ClientWidth(), ClientHeight());
}

void TForm::captionChanged()
{
    if (widget())
        widget()->setWindowTitle(vcl::toQString(Caption()));
}

// Handles the form's own properties and passes the rest to the base class. ClientWidth and
// ClientHeight arrive separately, so each one keeps the other dimension as it currently stands.
void TForm::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "ClientWidth")
        SetClientSize(int(r.integer(p)), ClientHeight());
    else if (p.name == "ClientHeight")
        SetClientSize(ClientWidth(), int(r.integer(p)));
    else if (p.name == "Position")
        m_position = TPosition(r.enumeration(p, {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                                 "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                                 "poOwnerFormCenter"}));
    else if (p.name == "PixelsPerInch")
        m_pixelsPerInch = int(r.integer(p));
    else if (p.name == "TextHeight") {
        m_textHeight = int(r.integer(p));
        // Equal terms mean a 1:1 ratio until ChangeScale records another.
        m_scaleM = m_scaleD = m_textHeight;
    } else if (p.name == "OldCreateOrder" || p.name == "Scaled")
        r.boolean(p);
    else if (p.name == "OnCreate")
        OnCreate = r.notifyHandler(p);
    else
        TWinControl::ReadProperty(p, r);
}

// Kept out of the constructor because ClassName and DeclareMembers are virtual and pure in TForm.
// The members are declared before the reader is built, and alignment runs once the whole tree has
// been loaded. A missing resource raises EReadError.
void TForm::loadFromResource()
{
    const QString path = QStringLiteral(":/forms/") + QString::fromLatin1(ClassName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(AnsiString("Resource ") + ClassName() + " not found");
    const QByteArray text = file.readAll();
    FormMembers members;
    DeclareMembers(members);
    FormReader reader(AnsiString("form resource ") + ClassName(), members);
    reader.load(this, parseFormResource(text, AnsiString("form resource ") + ClassName()));
    AlignTree();

    // Tab order: the focusable controls in TabOrder within each parent.
    std::vector<TWinControl*> chain;
    collectTabOrder(chain);
    // Links neighbours pairwise: A, B, C gives A to B, then B to C. A chain of one or none makes
    // no call.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1]->widget(), chain[i]->widget());
}

void TForm::DoCreate()
{
    if (OnCreate)
        CallHandler([this] { OnCreate(this); });
}

// Size, placement and first focus are set only on the first call, so a later Show keeps the place
// the user gave the window.
void TForm::Show()
{
    QWidget* window = widget();
    if (!m_shownOnce) {
        m_shownOnce = true;
        window->resize(ClientWidth(), ClientHeight());
        if (m_position == poDesktopCenter || m_position == poScreenCenter) {
            QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? (m_position == poDesktopCenter ? screen->virtualGeometry()
                                                                      : screen->geometry())
                                      : QRect(0, 0, 1024, 768);
            // On a 1024 x 768 area at the origin the centre is (511, 383), so a 408 x 330 form
            // goes to (307, 218). The clamp below keeps the top left corner of an oversized form
            // inside the area.
            const QPoint topLeft = area.center() - QPoint(Width() / 2, Height() / 2);
            window->move(std::max(area.left(), topLeft.x()), std::max(area.top(), topLeft.y()));
        } else if (m_position == poDesigned) {
            window->move(Left(), Top());
        }
        std::vector<TWinControl*> chain;
        collectTabOrder(chain);
        if (!chain.empty())
            chain.front()->SetFocus();
    }
    SetVisible(true);
    window->show();
    window->raise();
    window->activateWindow();
}

void TForm::Close()
{
    if (widget())
        widget()->close();
}

// Only the main form ends the program; other forms just disappear.
void TForm::windowClosed()
{
    if (Application && Application->MainForm() == this)
        PostQuitMessage(0);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Cleared before the owned components go, so forms destroyed here do not call back into a
    // half-destroyed application.
    if (Application == this)
        Application = nullptr;
    DestroyComponents();
}

void TApplication::Initialize()
{
    CoInitialize(nullptr);
    m_comInitialized = true;
}

// Runs after OnCreate, so a form is not yet the main form inside its own handler. The first form
// to get here wins; one created through CreateForm inside another's OnCreate arrives earlier.
void TApplication::formCreated(TForm* form)
{
    form->Handle();
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::formDestroyed(TForm* form)
{
    if (m_mainForm == form)
        m_mainForm = nullptr;
}

void TApplication::Run()
{
    if (!m_mainForm)
        return;
    m_mainForm->Show();
    // Showing the form can run code that calls Terminate. An exit request made before the loop
    // starts has no effect in Qt, so the flag is what prevents the loop from starting.
    if (!m_terminated)
        QApplication::exec();
}

void TApplication::Terminate()
{
    m_terminated = true;
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// True tells the caller to drop the message, either because the pre-filter handled it or because
// it raised. With no pre-filter the result is false.
bool TApplication::processMessage(MSG& message)
{
    if (OnMessage) {
        bool handled = false;
        try {
            OnMessage(message, handled);
        } catch (Exception& e) {
            // A message whose pre-filter raised is not dispatched.
            HandleException(&e);
            return true;
        } catch (std::exception& e) {
            // HandleException takes the class library's exception type, so a standard one is
            // rewrapped with its text.
            Exception wrapped(e.what());
            HandleException(&wrapped);
            return true;
        }
        if (handled)
            return true;
    }
    return false;
}

void TApplication::HandleException(Exception* e)
{
    // Cancel any mode such as a mouse capture before a box can appear.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // EAbort ends an operation silently, though the mouse capture has been released by then.
    if (dynamic_cast<EAbort*>(e))
        return;
    ShowException(e);
}

void TApplication::ShowException(Exception* e)
{
    AnsiString text = e->Message();
    // Adds a full stop when the last byte sorts after '.': "Disk full" gains one, "Done." and
    // "Stop!" do not. The unsigned casts make bytes from 0x80 up count as larger, where a signed
    // char would be negative.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    vcl::showMessageBox(text, Title, MB_OK | MB_ICONERROR);
}
