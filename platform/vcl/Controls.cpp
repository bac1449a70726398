#include "platform/vcl/Controls.h"

#include "platform/vcl/AlignLayout.h"
#include "platform/vcl/DragTracking.h"
#include "platform/vcl/FormLoader.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

TScreen* Screen = nullptr;

namespace {
// The registry is a local static, built on first use, so it does not depend on the order in which
// source files are initialised.
QHash<const QWidget*, TControl*>& widgetRegistry()
{
    static QHash<const QWidget*, TControl*> registry;
    return registry;
}

std::unordered_map<HWND, TWinControl*>& handleRegistry()
{
    static std::unordered_map<HWND, TWinControl*> registry;
    return registry;
}

// Handles are plain counter values that serve as registry keys. The counter only goes up, so the
// handle of a destroyed control is not given to a later one.
std::uintptr_t g_nextHandle = 0x10000;
} // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    vcl::DragTracker::instance().forgetControl(this);
    // Owned components go first, while this control's widget still exists, so
    // that no widget is freed twice.
    DestroyComponents();
    if (m_parent)
        m_parent->removeControl(this);
    // m_widget is a QPointer: it is already null if Qt deleted the widget together with its parent
    // widget, and then there is nothing left to delete.
    if (m_widget) {
        widgetRegistry().remove(m_widget);
        delete m_widget.data();
    }
}

// Climbs from the given widget to the nearest registered ancestor, so an inner widget, such as the
// viewport of a scrolling view, resolves to the control around it. Null means that no ancestor
// belongs to a control.
TControl* TControl::fromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        auto it = widgetRegistry().constFind(w);
        if (it != widgetRegistry().constEnd())
            return it.value();
    }
    return nullptr;
}

void TControl::setWidget(QWidget* widget)
{
    m_widget = widget;
    widgetRegistry().insert(widget, this);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(m_bounds);
    widget->setFont(Font().toQFont());
    SetCursor(m_cursor);
    applyAccessibleName();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    if (m_parent)
        m_parent->removeControl(this);
    m_parent = parent;
    if (m_parent)
        m_parent->insertControl(this);
    // QWidget::setParent hides the widget and moves it to the new parent's origin, so geometry and
    // visibility must be applied again afterwards. Without a parent the widget stays hidden, as it
    // would otherwise appear as a window of its own.
    if (m_widget) {
        m_widget->setParent(m_parent ? m_parent->clientWidget() : nullptr);
        m_widget->setGeometry(m_bounds);
        m_widget->setVisible(m_visible && m_parent);
    }
    SetCursor(m_cursor);
    parentFontChanged();
    parentShowHintChanged();
    colorChanged();
    // The origin must be recorded after m_parent has changed, because it stores the client size of
    // the new parent.
    recordAnchorOrigin();
    requestParentRealign();
}

// Negative sizes become zero: a width of -5 is stored as 0. The anchor origin is recorded even
// when the bounds stay the same, since the parent may have changed size since it was last taken.
void TControl::SetBounds(int left, int top, int width, int height)
{
    const QRect bounds(left, top, std::max(0, width), std::max(0, height));
    const bool changed = bounds != m_bounds;
    m_bounds = bounds;
    recordAnchorOrigin();
    if (!changed)
        return;
    if (m_widget)
        m_widget->setGeometry(m_bounds);
    boundsChanged();
    if (auto* self = dynamic_cast<TWinControl*>(this))
        self->AlignControls();
    requestParentRealign();
}

// Leaves the anchor origin alone, so repeated parent resizes are all measured from the same
// starting layout and rounding cannot build up. Children are laid out again only when the size
// changed, as a mere move does not affect their positions within this control.
void TControl::setAlignedBounds(const QRect& bounds)
{
    if (bounds == m_bounds)
        return;
    const bool resized = bounds.size() != m_bounds.size();
    m_bounds = bounds;
    if (m_widget)
        m_widget->setGeometry(m_bounds);
    boundsChanged();
    if (resized)
        if (auto* self = dynamic_cast<TWinControl*>(this))
            self->AlignControls();
}

// Without a parent the stored size is a default QSize, which counts as empty; AlignControls tests
// for that.
void TControl::recordAnchorOrigin()
{
    m_anchorOrigin.bounds = m_bounds;
    m_anchorOrigin.parentClient =
        m_parent ? QSize(m_parent->ClientWidth(), m_parent->ClientHeight()) : QSize();
}

void TControl::requestParentRealign()
{
    if (m_parent)
        m_parent->AlignControls();
}

void TControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    requestParentRealign();
}

// The origin is taken afresh so that the new anchors hold their distances from the present layout,
// not from an earlier one.
void TControl::SetAnchors(TAnchors anchors)
{
    m_anchors = anchors;
    recordAnchorOrigin();
}

void TControl::SetVisible(bool visible)
{
    m_visible = visible;
    // A control without a parent can be hidden but not shown, because a parentless widget would
    // open as a top-level window. SetParent shows it later if m_visible is set.
    if (m_widget && (m_parent || !visible))
        m_widget->setVisible(visible);
    requestParentRealign();
}

void TControl::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void TControl::SetCaption(const AnsiString& caption)
{
    m_caption = caption;
    captionChanged();
    applyAccessibleName();
}

void TControl::SetHint(const AnsiString& hint)
{
    m_hint = hint;
    applyHint();
    applyAccessibleName();
}

// A screen reader names a control as a person reads it: by its caption as shown
// (without the mnemonic's marker), or else by its hint, shown on hover or not.
void TControl::applyAccessibleName()
{
    if (!m_widget)
        return;
    QString name = vcl::toQString(m_caption.empty() ? m_hint : m_caption);
    if (!m_caption.empty()) {
        static const QRegularExpression marker(QStringLiteral("&(.)"));
        name.replace(marker, QStringLiteral("\\1"));
    }
    m_widget->setAccessibleName(name);
}

// Follows the chain of parents until a control has its own setting. At the top of the tree there
// is no parent to ask, so the control's own value counts even with m_parentShowHint set.
bool TControl::ShowHint() const
{
    if (m_parentShowHint && m_parent)
        return m_parent->ShowHint();
    return m_showHint;
}

// Giving an explicit value ends the inheritance, and children that follow this control are told as
// well.
void TControl::SetShowHint(bool show)
{
    m_showHint = show;
    m_parentShowHint = false;
    parentShowHintChanged();
}

void TControl::SetParentShowHint(bool value)
{
    m_parentShowHint = value;
    parentShowHintChanged();
}

void TControl::parentShowHintChanged() { applyHint(); }

void TControl::applyHint()
{
    if (m_widget)
        m_widget->setToolTip(ShowHint() ? vcl::toQString(m_hint) : QString());
}

void TControl::SetColor(TColor color)
{
    m_color = color;
    m_parentColor = false;
    colorChanged();
}

void TControl::colorChanged() {}

// The reference may point into an ancestor's m_font, so it shows later changes there; copy it to
// keep a value.
const TFont& TControl::Font() const
{
    if (m_parentFont && m_parent)
        return m_parent->Font();
    return m_font;
}

void TControl::SetFont(const TFont& font)
{
    m_font = font;
    m_parentFont = false;
    ownFontChanged();
}

void TControl::SetParentFont(bool value)
{
    // The inherited font is copied while m_parentFont is still true, because Font() would return
    // the old m_font once the flag is cleared. The control thus keeps its look when it stops
    // following its parent.
    if (!value && m_parentFont)
        m_font = Font();
    m_parentFont = value;
    ownFontChanged();
}

void TControl::parentFontChanged()
{
    if (m_parentFont)
        fontChanged();
}

// Refreshes this control first and then its direct children; windowed children pass the call
// further down in their own parentFontChanged.
void TControl::ownFontChanged()
{
    fontChanged();
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < self->ControlCount(); ++i)
            self->Controls(i)->parentFontChanged();
}

void TControl::fontChanged()
{
    if (!m_widget)
        return;
    const TFont& font = Font();
    m_widget->setFont(font.toQFont());
    // A QFont carries no colour, so the text colour goes into the palette, under the roles that
    // labels, buttons and text views draw with.
    QPalette palette = m_widget->palette();
    const QColor text = vcl::toQColor(font.Color);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    m_widget->setPalette(palette);
}

void TControl::SetCursor(TCursor cursor)
{
    m_cursor = cursor;
    if (!m_widget)
        return;
    // A control with the default cursor shows the arrow, not its parent's cursor:
    // a form's cursor shows only over the form's own surface.
    if (cursor == crDefault && !m_parent)
        m_widget->unsetCursor();
    else
        m_widget->setCursor(vcl::toQCursor(cursor));
}

// Scales the edges, not the width and height, so neighbours that touch still touch after rounding:
// a control ending at 85 and one starting at 85 both get scale(85). An inherited font is skipped
// because the parent scales it. No layout is requested here, so one has to follow once the tree is
// scaled.
void TControl::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    auto scale = [M, D](int v) { return vcl::mulDiv(v, M, D); };
    const int left = scale(m_bounds.left());
    const int top = scale(m_bounds.top());
    const int right = scale(m_bounds.left() + m_bounds.width());
    const int bottom = scale(m_bounds.top() + m_bounds.height());
    m_bounds = QRect(left, top, right - left, bottom - top);
    if (!m_parentFont) {
        m_font.Height = scale(m_font.Height);
        ownFontChanged();
    }
    if (m_widget)
        m_widget->setGeometry(m_bounds);
    recordAnchorOrigin();
}

void TControl::ReadProperty(const FormProperty& p, FormReader& r)
{
    const AnsiString& n = p.name;
    if (n == "Left")
        SetBounds(int(r.integer(p)), Top(), Width(), Height());
    else if (n == "Top")
        SetBounds(Left(), int(r.integer(p)), Width(), Height());
    else if (n == "Width")
        SetBounds(Left(), Top(), int(r.integer(p)), Height());
    else if (n == "Height")
        SetBounds(Left(), Top(), Width(), int(r.integer(p)));
    else if (n == "Align")
        SetAlign(TAlign(r.enumeration(p, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"})));
    else if (n == "Anchors") {
        TAnchors anchors = 0;
        for (const AnsiString& a : r.set(p)) {
            // The names stand in the order of TAnchorKind, so the index found is the bit number:
            // akTop and akRight give 2 | 4 = 6. Case is ignored in the comparison.
            static const char* const kNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
            auto it = std::find_if(std::begin(kNames), std::end(kNames),
                                   [&a](const char* k) { return qstricmp(k, a.c_str()) == 0; });
            if (it == std::end(kNames))
                r.fail(p.line, "unknown anchor '" + a + "'");
            anchors |= 1u << (it - std::begin(kNames));
        }
        SetAnchors(anchors);
    } else if (n == "Caption")
        SetCaption(r.string(p));
    else if (n == "Color")
        SetColor(r.color(p));
    else if (n == "ParentColor")
        m_parentColor = r.boolean(p), colorChanged();
    else if (n == "ParentFont")
        SetParentFont(r.boolean(p));
    else if (n.rfind("Font.", 0) == 0) {
        // Starts from the font in effect, so a resource that stores only one font property keeps
        // the inherited values for the rest. SetFont then detaches the control from its parent's
        // font.
        TFont font = Font();
        if (!r.fontProperty(p, font))
            r.unknownProperty(p);
        SetFont(font);
    } else if (n == "Cursor")
        SetCursor(r.cursor(p));
    else if (n == "Hint")
        SetHint(r.string(p));
    else if (n == "ShowHint")
        SetShowHint(r.boolean(p));
    else if (n == "ParentShowHint")
        SetParentShowHint(r.boolean(p));
    else if (n == "Visible")
        SetVisible(r.boolean(p));
    else if (n == "Enabled")
        SetEnabled(r.boolean(p));
    else if (n == "DragMode")
        m_dragMode = TDragMode(r.enumeration(p, {"dmManual", "dmAutomatic"}));
    else if (n == "DragCursor")
        m_dragCursor = r.cursor(p);
    else if (n == "OnClick")
        OnClick = r.notifyHandler(p);
    else if (n == "OnDragOver")
        OnDragOver = r.dragOverHandler(p);
    else if (n == "OnDragDrop")
        OnDragDrop = r.dragDropHandler(p);
    else
        r.unknownProperty(p);
}

// ---------------------------------------------------------------- TWinControl

class ResizeWatcher final : public QObject {
public:
    // The client widget is the QObject parent, so Qt frees the watcher along with the widget it
    // watches.
    explicit ResizeWatcher(TWinControl* control) : QObject(control->clientWidget()), m_control(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_control->clientWidget())
            m_control->realignFromResize();
        // Returning false lets the widget handle the event itself as well.
        return false;
    }

private:
    TWinControl* m_control;
};

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Owned children call removeControl on this object as they die, so they must go while
    // m_controls still exists. By the time ~TControl runs, the members of TWinControl are gone.
    DestroyComponents();
    if (m_handle)
        handleRegistry().erase(m_handle);
}

// Handles are made on first request, from the outermost parent inwards, so createHandle can count
// on the parent having one. Later calls return the stored value.
HWND TWinControl::Handle()
{
    if (!m_handle) {
        if (Parent())
            Parent()->Handle();
        createHandle();
        m_handle = reinterpret_cast<HWND>(g_nextHandle++);
        handleRegistry()[m_handle] = this;
    }
    return m_handle;
}

TWinControl* TWinControl::FindControl(HWND handle)
{
    auto it = handleRegistry().find(handle);
    return it == handleRegistry().end() ? nullptr : it->second;
}

// The watcher is made when the first child arrives and a client widget exists; a control without
// children needs no layout on resize.
void TWinControl::insertControl(TControl* control)
{
    m_controls.push_back(control);
    if (!m_resizeWatcher && clientWidget()) {
        m_resizeWatcher = new ResizeWatcher(this);
        clientWidget()->installEventFilter(m_resizeWatcher);
    }
}

// Both lists must lose the control: AlignControls looks up each entry of m_alignOrder in
// m_controls and relies on finding it.
void TWinControl::removeControl(TControl* control)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    m_alignOrder.erase(std::remove(m_alignOrder.begin(), m_alignOrder.end(), control), m_alignOrder.end());
}

void TWinControl::SetTabOrder(int order) { m_tabOrder = order; }

bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (focusWidget())
        focusWidget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    return focusWidget() && focusWidget()->hasFocus();
}

// Calls nest with DisableAlign, and only the one that brings the count back to zero lays out. A
// surplus call is ignored, so the count stays at zero or above.
void TWinControl::EnableAlign()
{
    if (m_alignDisabled > 0 && --m_alignDisabled == 0)
        AlignControls();
}

void TWinControl::realignFromResize()
{
    if (clientWidget() && clientWidget()->isWindow()) {
        // The user resized the window: its size is the window system's now.
        const QSize client = clientWidget()->size();
        // The frame is the part of the bounds outside the client area; with the base ClientWidth
        // it is zero. Bounds are set directly, not through SetBounds, so the size is not sent back
        // to the window that just reported it.
        const QSize frame(Width() - ClientWidth(), Height() - ClientHeight());
        m_bounds.setSize(client + frame);
        boundsChanged();
    }
    AlignControls();
}

// Does nothing while a layout of this control is running, while alignment is disabled or while a
// form is being read. The first check matters because placing a child can lead back here.
void TWinControl::AlignControls()
{
    if (m_aligning || m_alignDisabled > 0 || FormReader::loading())
        return;
    m_aligning = true;
    const QRect client(0, 0, ClientWidth(), ClientHeight());

    std::vector<vcl::AlignItem> items;
    std::vector<int> order;
    for (TControl* c : m_controls)
        items.push_back({c->Align(), c->BoundsRect(), c->Visible()});
    // The order kept from the last layout is turned into indexes for alignBounds and turned back
    // into pointers afterwards, since indexes shift when children come and go.
    for (TControl* c : m_alignOrder) {
        auto it = std::find(m_controls.begin(), m_controls.end(), c);
        order.push_back(int(it - m_controls.begin()));
    }
    const std::vector<QRect> bounds = vcl::alignBounds(client, items, order);
    m_alignOrder.clear();
    for (int i : order)
        m_alignOrder.push_back(m_controls[size_t(i)]);

    // A copy keeps each index matched with its entry in bounds even if a boundsChanged hook alters
    // m_controls.
    const std::vector<TControl*> controls = m_controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        TControl* c = controls[i];
        if (c->Align() != alNone)
            c->setAlignedBounds(bounds[i]);
        else if (!c->anchorOrigin().parentClient.isEmpty() || c->Anchors() != kDefaultAnchors)
            c->setAlignedBounds(vcl::anchoredBounds(c->anchorOrigin().bounds, c->anchorOrigin().parentClient,
                                                    client.size(), c->Anchors()));
    }
    m_aligning = false;
}

// Works from the top down, because a child can place its own children only once its parent has
// given it its size.
void TWinControl::AlignTree()
{
    AlignControls();
    for (TControl* c : std::vector<TControl*>(m_controls))
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->AlignTree();
}

void TWinControl::WndProc(MSG&) {}

void TWinControl::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "TabOrder")
        SetTabOrder(int(r.integer(p)));
    else if (p.name == "TabStop")
        SetTabStop(r.boolean(p));
    else if (p.name == "Ctl3D" || p.name == "ParentCtl3D")
        r.boolean(p); // the 3-D frame look has no counterpart here
    else
        TControl::ReadProperty(p, r);
}

void TWinControl::parentFontChanged()
{
    TControl::parentFontChanged();
    for (TControl* c : m_controls)
        c->parentFontChanged();
}

void TWinControl::parentShowHintChanged()
{
    TControl::parentShowHintChanged();
    for (TControl* c : m_controls)
        c->parentShowHintChanged();
}

// Goes depth first, with each parent before its children. The stable sort keeps insertion order
// for equal values: orders 2, 0, 0 give both zeros as inserted, then the 2. A hidden child drops
// out with everything below it, while one without a tab stop still has its children visited.
void TWinControl::collectTabOrder(std::vector<TWinControl*>& out)
{
    std::vector<TWinControl*> children;
    for (TControl* c : m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
        if (!child->Visible())
            continue;
        if (child->TabStop())
            out.push_back(child);
        child->collectTabOrder(out);
    }
}

// ---------------------------------------------------------------- TScreen

void TScreen::SetCursor(TCursor cursor)
{
    m_cursor = cursor;
    if (cursor == crDefault) {
        if (m_overriding)
            QApplication::restoreOverrideCursor();
        m_overriding = false;
        return;
    }
    // At most one entry of Qt's override stack is used: the first cursor pushes it and later ones
    // replace it. Setting crHourGlass twice and then crDefault therefore needs just one restore.
    if (m_overriding)
        QApplication::changeOverrideCursor(vcl::toQCursor(cursor));
    else
        QApplication::setOverrideCursor(vcl::toQCursor(cursor));
    m_overriding = true;
}
