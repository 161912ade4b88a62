// main() of the test programs that need a QApplication (widgets, the
// report's text layout and preview): one for the whole run, always on the
// offscreen platform unless QT_QPA_PLATFORM names another, listing
// included. Linked as the object library znm_gui_test_main.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
