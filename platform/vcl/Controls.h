#pragma once
// Visual controls: the base every control of a form shares (bounds, alignment,
// anchors, font, colour, cursor, hints, tab order, drag and drop) and windowed
// controls, which have a handle and lay out their children.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <set>

struct FormProperty;
struct FormValue;
class FormReader;
class TWinControl;
class TTreeNode;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = unsigned; // bit per TAnchorKind
constexpr TAnchors kDefaultAnchors = (1u << akLeft) | (1u << akTop);

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // The widget that draws this control; made by each class's constructor.
    QWidget* widget() const { return m_widget; }
    static TControl* fromWidget(const QWidget* widget);

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return m_bounds.x(); }
    int Top() const { return m_bounds.y(); }
    int Width() const { return m_bounds.width(); }
    int Height() const { return m_bounds.height(); }
    QRect BoundsRect() const { return m_bounds; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(const AnsiString& caption);
    const AnsiString& Hint() const { return m_hint; }
    void SetHint(const AnsiString& hint);
    bool ShowHint() const;
    void SetShowHint(bool show);
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool value);

    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    const TFont& Font() const;
    void SetFont(const TFont& font);
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool value);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

    // dmAutomatic: pressing the control's items and moving the mouse drags them.
    TDragMode DragMode() const { return m_dragMode; }
    void SetDragMode(TDragMode mode) { m_dragMode = mode; }
    // The pointer while a drag of this control's items is over a control that
    // accepts it.
    TCursor DragCursor() const { return m_dragCursor; }
    void SetDragCursor(TCursor cursor) { m_dragCursor = cursor; }

    TNotifyEvent OnClick;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;

    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    // Scales stored positions and sizes when the window is built on a system whose
    // font metrics differ from those it was laid out with.
    virtual void ChangeScale(int M, int D);

    // Where the control's position comes from when its parent resizes.
    struct AnchorOrigin {
        QRect bounds;
        QSize parentClient;
    };
    const AnchorOrigin& anchorOrigin() const { return m_anchorOrigin; }
    // Called by the parent's layout: moves the widget without touching the anchors.
    void setAlignedBounds(const QRect& bounds);

    // Inherited look: font, colour and hints follow the parent when asked to.
    virtual void parentFontChanged();
    virtual void parentShowHintChanged();

protected:
    void setWidget(QWidget* widget);
    virtual void captionChanged() {}
    virtual void fontChanged();
    // The control's own font changed: it and the children that take its font.
    void ownFontChanged();
    virtual void colorChanged();
    virtual void boundsChanged() {}
    // The control's own effective values for its widget.
    void applyHint();
    void applyAccessibleName();
    void recordAnchorOrigin();
    void requestParentRealign();

    QRect m_bounds;
    TColor m_color = clBtnFace;
    bool m_parentColor = true;
    TFont m_font;
    bool m_parentFont = true;
    TDragMode m_dragMode = dmManual;
    TCursor m_dragCursor = crDrag;

private:
    QPointer<QWidget> m_widget;
    TWinControl* m_parent = nullptr;
    TAlign m_align = alNone;
    TAnchors m_anchors = kDefaultAnchors;
    AnchorOrigin m_anchorOrigin;
    bool m_visible = true;
    bool m_enabled = true;
    AnsiString m_caption;
    AnsiString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    TCursor m_cursor = crDefault;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The control's system window; asking for it makes it (and its parents').
    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }
    static TWinControl* FindControl(HWND handle);

    int ControlCount() const { return int(m_controls.size()); }
    TControl* Controls(int index) const { return m_controls.at(size_t(index)); }
    void insertControl(TControl* control);
    void removeControl(TControl* control);

    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool value) { m_tabStop = value; }
    bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    // Lays out the children: aligned ones first, then the anchored ones.
    void AlignControls();
    // Lays out the children and every level below them: after the controls were
    // placed (and perhaps scaled) while the layout waited.
    void AlignTree();
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();

    // The window procedure for messages dispatched from the message queue.
    virtual void WndProc(MSG& message);

    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    void parentFontChanged() override;
    void parentShowHintChanged() override;

    // The controls that take the focus, in Tab order, below this one.
    void collectTabOrder(std::vector<TWinControl*>& out);

    // The widget that holds the children, when it is not the control's own widget.
    virtual QWidget* clientWidget() const { return widget(); }

protected:
    virtual QWidget* focusWidget() const { return widget(); }
    virtual void createHandle() {}

private:
    friend class ResizeWatcher;
    void realignFromResize();

    HWND m_handle = nullptr;
    std::vector<TControl*> m_controls;
    std::vector<TControl*> m_alignOrder;
    int m_tabOrder = -1;
    bool m_tabStop = false;
    int m_alignDisabled = 0;
    bool m_aligning = false;
    QObject* m_resizeWatcher = nullptr;
};

// A control that draws on its parent's surface and takes no focus.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

// The cursor stack that Screen->Cursor drives.
class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}
    TCursor Cursor() const { return m_cursor; }
    // Application-wide: crHourGlass shows over every window at once, crDefault lets
    // each window show its own cursor again.
    void SetCursor(TCursor cursor);

private:
    TCursor m_cursor = crDefault;
    bool m_overriding = false;
};

extern TScreen* Screen;
