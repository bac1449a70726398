#pragma once
// Reads a form resource in the class library's text syntax:
//
//   object Form1: TForm1
//     Caption = 'abc'#20320'def'
//     Font.Height = -11
//     Anchors = [akLeft, akTop]
//     Glyph.Data = {0A0B...}
//     object Button1: TButton
//       OnClick = Button1Click
//     end
//   end
//
// into a tree of objects and properties. Strings come out in the platform's code
// page; every value and object keeps the line it started on for error messages.

#include "platform/vcl/System.h"

#include <QByteArray>
#include <vector>

struct FormCollectionItem;

struct FormValue {
    enum class Kind { Integer, Float, String, Identifier, Set, Binary, List, Collection };
    Kind kind = Kind::Integer;
    long long integer = 0;
    double real = 0;
    AnsiString text;               // String (code-page bytes) or Identifier
    std::vector<AnsiString> set;   // Set members
    QByteArray binary;             // Binary
    std::vector<FormValue> list;   // List
    std::vector<FormCollectionItem> items; // Collection
    int line = 0;

    bool isIdentifier(const char* name) const;
};

struct FormProperty {
    AnsiString name; // dotted, e.g. "Font.Height"
    FormValue value;
    int line = 0;
};

struct FormCollectionItem {
    std::vector<FormProperty> properties;
};

struct FormObject {
    AnsiString name;
    AnsiString className;
    int line = 0;
    std::vector<FormProperty> properties;
    std::vector<FormObject> children;
};

// Throws EReadError naming `resourceName` and the line on any syntax error.
FormObject parseFormResource(const QByteArray& text, const AnsiString& resourceName);
