#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// One highlighting rule: every match of the expression (or of its capture
// group nth) gets the format.
struct HighlightingRule
{
    QString pattern;
    QRegularExpression expression;
    int nth = 0;
    QTextCharFormat format;
};

// Colours Python source from a fixed table of rules and follows
// triple-quoted strings across lines through the block states:
// 0 outside, 1 inside ''' and 2 inside """.
class PythonSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit PythonSyntaxHighlighter(QTextDocument *document);

    static QTextCharFormat makeFormat(const QString &colour, const QString &style = QString());

    const QStringList &keywords() const { return m_keywords; }
    const QVector<HighlightingRule> &rules() const { return m_rules; }
    QTextCharFormat format(const QString &name) const { return m_formats.value(name); }

protected:
    void highlightBlock(const QString &text) override;

private:
    bool matchMultiline(const QString &text, const QString &delimiter, int state,
                        const QTextCharFormat &format);
    void addRule(const QString &pattern, int nth, const QString &formatName);

    QStringList m_keywords;
    QStringList m_operators;
    QStringList m_braces;
    QHash<QString, QTextCharFormat> m_formats;
    QVector<HighlightingRule> m_rules;
    QString m_tripleSingle;
    QString m_tripleDouble;
};
