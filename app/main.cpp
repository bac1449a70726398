// The program's entry: start the application, title it, make the main window from
// its form resource and run the message loop until that window closes.

#include "app/uCodeMain.h"

int main()
{
    return vcl::runMainBlock("lanxfer", [] {
        Application->Initialize();
        Application->Title = vcl::ansiFromUtf8("岫禾局域网文件传送");
        Application->CreateForm(Form1);
        Application->Run();
    });
}
