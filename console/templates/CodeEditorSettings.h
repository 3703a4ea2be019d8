#pragma once

// The code-editor preferences ("codeeditor" settings group) that the
// console keeps; editors read them through a getter on every key press, so
// a change in the preferences dialog is seen at once.
struct CodeEditorSettings
{
    enum IndentationMode { Tabs = 0, Spaces = 1 };

    bool autoIndent = true;            // "codeAutoIndent"
    int indentationMode = Tabs;        // "codeIndentationMode"
    int indentationSpaces = 4;         // "codeIndentationSpaces"

    // The width of one level of Spaces mode; a stored width below 1 would
    // make the indentation scan stand still, so it counts as 1.
    int indentationWidth() const { return indentationSpaces < 1 ? 1 : indentationSpaces; }
    bool usesSpaces() const { return indentationMode == Spaces; }
};
