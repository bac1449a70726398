#pragma once
// The real main window, built from its resource with a scripted network, and the
// rectangles the layout rules give for it at any client size.

#include "app/uCodeMain.h"
#include "platform/smb/NetworkProvider.h"
#include "tests/support/ScriptedNetwork.h"
#include "platform/vcl/AlignLayout.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <QRect>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>

inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A run with other font metrics: the stored face resolves to the face named
        // here, whose text height differs from the one the layout was made with.
        if (const char* face = std::getenv("LAYOUT_TEST_FONT"); face && *face)
            QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QString::fromUtf8(face));
        smb::installNetworkProviders({std::make_shared<smb::ScriptedNetwork>()});
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        M = Form1->ScaleNumerator();
        D = Form1->ScaleDenominator();
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        QApplication::processEvents();
    }

    // A stored value as the form scaled it.
    int s(int v) const { return vcl::mulDiv(v, M, D); }
    // A stored rectangle as the form scaled it: its edges scale, not its size.
    QRect S(int left, int top, int width, int height) const
    {
        return QRect(s(left), s(top), s(left + width) - s(left), s(top + height) - s(top));
    }

    int designClientWidth() const { return s(694); }
    int designClientHeight() const { return s(486); }
    int designUpperHeight() const { return s(198) - s(30); }

    // Every visible component's rectangle in its parent, for a client area of
    // width × height and an upper folder area `upper` high.
    std::map<std::string, QRect> expectedLayout(int width, int height, int upper) const;

    std::map<std::string, TControl*> visibleControls() const;
    // Compares every visible component's bounds, and its widget's geometry, with
    // expectedLayout().
    void expectLayout(int width, int height, int upper) const;

    int M = 1;
    int D = 1;
};
