#pragma once

#include <QList>
#include <QString>

// One column of a jobs, instances or logs view: its header text, the content
// key the view shows in it, the Qt alignment of its cells (1 left, 132
// centred, 2 right) and its default width in pixels.
class HeaderColumn
{
public:
    HeaderColumn(const QString &title, const QString &content, int alignment, int size);

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    int alignment() const { return m_alignment; }
    int size() const { return m_size; }

    void setTitle(const QString &title) { m_title = title; }
    void setContent(const QString &content) { m_content = content; }
    void setAlignment(int alignment) { m_alignment = alignment; }
    void setSize(int size) { m_size = size; }

    bool operator==(const HeaderColumn &other) const;
    bool operator!=(const HeaderColumn &other) const { return !(*this == other); }

private:
    QString m_title;
    QString m_content;
    int m_alignment;
    int m_size;
};

// Column lists own their columns.
using HeaderColumnList = QList<HeaderColumn *>;

// Deletes every column of the list and empties it.
void clearHeaderColumns(HeaderColumnList &columns);
// Deletes the target's columns, then appends a copy of each source column.
void copyHeaderColumns(const HeaderColumnList &source, HeaderColumnList &target);
// True when both lists hold equal columns in the same order.
bool sameHeaderColumns(const HeaderColumnList &a, const HeaderColumnList &b);
