#pragma once
// A bar between two aligned controls; dragging it sets the size of the control
// aligned before it.

#include "platform/vcl/Controls.h"

class SplitterWidget;

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

class TSplitter final : public TGraphicControl {
public:
    explicit TSplitter(TComponent* AOwner);

    int MinSize() const { return m_minSize; }
    bool AutoSnap() const { return m_autoSnap; }
    // The control this splitter resizes: the one aligned the same way right before it.
    TControl* resizedControl() const;
    // The largest size that leaves MinSize to the client-aligned area.
    int maximumSize() const;
    // The size a drag to `pointerOffset` (pixels from where it started) gives.
    int sizeForDrag(int startSize, int pointerOffset) const;

    void beginDrag(int globalY);
    void moveDrag(int globalY);
    void endDrag(bool apply);
    bool dragging() const { return m_dragging; }
    // The hatched line that shows where the splitter will go, while dragging.
    const QWidget* patternLine() const { return m_line; }

    void ReadProperty(const FormProperty& property, FormReader& reader) override;

protected:
    void colorChanged() override;

private:
    SplitterWidget* m_widget;
    int m_minSize = 30;
    bool m_autoSnap = true;
    TResizeStyle m_resizeStyle = rsPattern;
    bool m_beveled = false;
    bool m_dragging = false;
    int m_dragStartY = 0;
    int m_dragStartSize = 0;
    int m_newSize = 0;
    QWidget* m_line = nullptr;
};
