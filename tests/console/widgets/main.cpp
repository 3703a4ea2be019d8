#include "WidgetTests.h"

#include <TestMain.h>

ROVANE_TEST_MAIN_MULTI(runTestClass<SkinnedDialogTest>, runTestClass<MessageBoxTest>,
                       runTestClass<InputDialogTest>, runTestClass<SkinnedDockTest>,
                       runTestClass<SmallDialogsTest>, runTestClass<SkinsTest>)
