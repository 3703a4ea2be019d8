# Helpers shared by every target of the project.

# Warnings are errors in our own code; deprecated Qt API is refused.
function(rovane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
        -Wno-error=deprecated-declarations)
    target_compile_definitions(${target} PRIVATE
        QT_DISABLE_DEPRECATED_BEFORE=0x050F00
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# rovane_library(NAME SOURCES ... [LIBS ...])
# A static library of our own code with the Qt precompiled header.
function(rovane_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    rovane_warnings(${name})
    # A library with no widgets, GUI or console library among its links gets
    # the QtCore header.
    set(_gui_links ${ARG_LIBS})
    list(FILTER _gui_links INCLUDE REGEX "Widgets|Gui|Svg|Multimedia|PrintSupport|console_|propertybrowser|qwt")
    if(_gui_links)
        rovane_pch(${name})
    else()
        rovane_pch(${name} CORE)
    endif()
endfunction()

# rovane_test(NAME SOURCES ... LIBS ...)
# One test binary per area; it runs offscreen with its own profile.
function(rovane_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} rovane_testsupport Qt5::Test)
    rovane_warnings(${name})
    rovane_pch(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ROVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Qt's headers are the bulk of every compile. Two precompiled headers serve
# the whole tree, each built once and reused by every target of its kind:
# one of the QtCore classes most files use, for the libraries, tools and
# programs without widgets, and one that adds the common QtGui and QtWidgets
# classes. Umbrella headers are left out on purpose: a header of the whole of
# Qt is a quarter of a gigabyte that every compile has to map.
set(ROVANE_PCH_CORE
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime>
    <QtCore/QDebug> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
    <QtCore/QHash> <QtCore/QList> <QtCore/QMap> <QtCore/QObject>
    <QtCore/QPointer> <QtCore/QSet> <QtCore/QSettings> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QTextStream> <QtCore/QTimer>
    <QtCore/QVariant> <QtCore/QVector> <QtCore/QXmlStreamReader>
    <QtCore/QXmlStreamWriter>)
set(ROVANE_PCH_GUI ${ROVANE_PCH_CORE}
    <QtCore/QAbstractItemModel> <QtCore/QSortFilterProxyModel>
    <QtGui/QColor> <QtGui/QIcon> <QtGui/QPainter> <QtGui/QPixmap>
    <QtGui/QMouseEvent>
    <QtWidgets/QAction> <QtWidgets/QApplication> <QtWidgets/QBoxLayout>
    <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog>
    <QtWidgets/QDialogButtonBox> <QtWidgets/QGridLayout>
    <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QStatusBar>
    <QtWidgets/QStyledItemDelegate> <QtWidgets/QTreeView>
    <QtWidgets/QWidget>)

foreach(_kind CORE GUI)
    string(TOLOWER ${_kind} _name)
    add_library(rovane_pch_${_name} OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_host.cpp)
    if(_kind STREQUAL "CORE")
        target_link_libraries(rovane_pch_${_name} PRIVATE Qt5::Core)
    else()
        target_link_libraries(rovane_pch_${_name} PRIVATE Qt5::Widgets)
    endif()
    rovane_warnings(rovane_pch_${_name})
    target_precompile_headers(rovane_pch_${_name} PRIVATE ${ROVANE_PCH_${_kind}})
endforeach()

# rovane_pch(TARGET [CORE])
# Reuses the shared precompiled header; CORE for targets without widgets,
# whose include path has no QtGui or QtWidgets.
function(rovane_pch target)
    if("CORE" IN_LIST ARGN)
        target_precompile_headers(${target} REUSE_FROM rovane_pch_core)
    else()
        target_precompile_headers(${target} REUSE_FROM rovane_pch_gui)
    endif()
endfunction()
