#pragma once

#include <QLabel>

// What a view dock shows until the view of its type exists in the console.
class ViewPlaceholder : public QLabel
{
    Q_OBJECT
public:
    explicit ViewPlaceholder(int viewType, QWidget *parent = nullptr);
    int viewType() const { return m_type; }

private:
    int m_type;
};
