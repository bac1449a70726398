// Prints the copy worker the program would start, looked up from the folder this
// executable runs from.

#include "platform/shell/ShellFileOperation.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::printf("%s\n", shell::copyWorkerPath().c_str());
    return 0;
}
