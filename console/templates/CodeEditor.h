#pragma once

#include "CodeEditorSettings.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class LineNumberArea;

// The console's plain-text code editor: a line-number gutter, the current
// line highlighted, and its own Tab, Return and Enter for indentation.
class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    using SettingsSource = std::function<CodeEditorSettings()>;

    explicit CodeEditor(QWidget *parent = nullptr);

    // Where the indentation preferences come from; read on every Tab,
    // Return and Enter. Without a source the defaults apply.
    void setSettingsSource(const SettingsSource &source) { m_settings = source; }

    int lineNumberAreaWidth() const;
    void lineNumberAreaPaintEvent(QPaintEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void updateLineNumberAreaWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(const QRect &rect, int dy);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CodeEditorSettings settings() const;
    void indentSelectionOrInsertTab(const CodeEditorSettings &current);
    void newLineWithIndentation(const CodeEditorSettings &current);

    LineNumberArea *m_lineNumberArea;
    SettingsSource m_settings;
};

// The gutter; it hands its painting to its editor.
class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(CodeEditor *editor) : QWidget(editor), m_editor(editor) {}

    QSize sizeHint() const override { return QSize(m_editor->lineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->lineNumberAreaPaintEvent(event); }

private:
    CodeEditor *m_editor;
};
