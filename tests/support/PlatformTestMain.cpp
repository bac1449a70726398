/*
 * Runs the tests in one process with the toolkit set up once, and records message boxes, answering
 * each with IDOK, so that none waits for a user. Screen and Application exist before the first
 * test and are deleted after the last.
 */
#include "tests/support/PlatformTest.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageQueue.h"
#include "platform/win32/Ole.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {
std::vector<RecordedBox> g_boxes;
}

std::vector<RecordedBox> takeRecordedBoxes()
{
    std::vector<RecordedBox> boxes;
    // Swapping hands over the boxes and leaves the record empty in one step.
    boxes.swap(g_boxes);
    return boxes;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ToolkitApplication toolkit(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Screen = new TScreen();
    Application = new TApplication();
    OleInitialize(nullptr);
    vcl::setMessageBoxPresenter([](const AnsiString& text, const AnsiString& caption, UINT flags) {
        g_boxes.push_back({text, caption, flags});
        return IDOK;
    });
    const int result = RUN_ALL_TESTS();
    delete Application;
    delete Screen;
    return result;
}
