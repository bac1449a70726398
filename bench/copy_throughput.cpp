// Copies one file into a folder with the shell's copy operation, as a drop onto
// a folder view does, and prints the seconds it took. bench/copy_throughput.sh
// runs it against the test LAN beside smbclient and cp.
// Usage: copy_throughput <file> <target folder (UNC or local)>

#include "platform/win32/LastError.h"
#include "platform/win32/ShellApi.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_throughput <file> <target folder>\n");
        return 2;
    }
    std::string from = std::string(argv[1]) + '\0', to = std::string(argv[2]) + '\0';
    SHFILEOPSTRUCTA op;
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION | FOF_NOERRORUI;
    const auto start = std::chrono::steady_clock::now();
    const int result = SHFileOperationA(&op);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result) {
        std::fprintf(stderr, "copy failed: %d (%s)\n", result, win32::systemMessageText(GetLastError()).c_str());
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
