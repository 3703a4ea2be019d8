#pragma once

#include <QObject>

#include <functional>
#include <memory>

class Console;
class QString;
class ConsoleTemplateRequests;
class QSignalMapper;
class ScriptsMenu;
class ScriptsStore;
class TemplateTestPanel;

// What the console keeps of the templates and scripting area: the
// requests adapter, the user and API scripts, the menu-bar scripts menu's
// mapper and launcher. The Python console and the templates model are the
// console's own members (pythonConsolePtr, templatesModelPtr).
class ConsoleTemplates : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleTemplates(Console *console);
    ~ConsoleTemplates() override;

    ConsoleTemplateRequests &requests() const { return *m_requests; }
    ScriptsStore *scripts() const { return m_scripts; }
    ScriptsMenu *launcher() const { return m_launcher; }
    // The menu bar's mapper; made by the first loadScripts.
    QSignalMapper *mapper() const { return m_mapper; }
    void setMapper(QSignalMapper *mapper) { m_mapper = mapper; }

    // Makes the form of the template test dialog; null for the plain one.
    using TestPanelFactory = std::function<TemplateTestPanel *()>;
    TestPanelFactory testPanelFactory;

private:
    std::unique_ptr<ConsoleTemplateRequests> m_requests;
    ScriptsStore *m_scripts = nullptr;
    ScriptsMenu *m_launcher = nullptr;
    QSignalMapper *m_mapper = nullptr;
};

// The name of the console's template of that id; empty when there is none.
QString globalTemplateName(int id);
