#pragma once
// A panel that lays out part of a window: an optional frame, a fill colour unless
// transparent, and a caption drawn with the panel's alignment.

#include "platform/vcl/Controls.h"

class PanelWidget;

enum TFrameStyle { fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup,
                   fsFlatBold, fsFlatRounded };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TAlignmentVertical { avTop, avCenter, avBottom };
enum TPanelVisualStyle { vsClassic, vsWinXP, vsGradient };

class TRzPanel final : public TWinControl {
public:
    explicit TRzPanel(TComponent* AOwner);

    TFrameStyle BorderOuter() const { return m_borderOuter; }
    TAlignment Alignment() const { return m_alignment; }
    TAlignmentVertical AlignmentVertical() const { return m_alignmentVertical; }
    bool Transparent() const { return m_transparent; }
    bool AutoSize() const { return m_autoSize; }
    bool WordWrap() const { return m_wordWrap; }
    TPanelVisualStyle VisualStyle() const { return m_visualStyle; }
    // Where the caption is drawn, in the panel's coordinates (empty without one).
    QRect captionRect() const;

    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    void Loaded() override;

protected:
    void captionChanged() override;
    void colorChanged() override;
    void fontChanged() override;

private:
    friend class PanelWidget;
    void adjustAutoSize();
    int captionFlags() const;

    PanelWidget* m_panel;
    TFrameStyle m_borderOuter = fsRaised;
    TFrameStyle m_borderInner = fsNone;
    int m_borderWidth = 0;
    TAlignment m_alignment = taCenter;
    TAlignmentVertical m_alignmentVertical = avCenter;
    bool m_transparent = false;
    bool m_autoSize = false;
    bool m_wordWrap = true;
    TPanelVisualStyle m_visualStyle = vsWinXP;
};
