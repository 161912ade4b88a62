// znm-host's GUI frame around the module's form, on the offscreen platform:
// the form embedded by its window handle and resized through the module's
// resize entry points.

#include "apps/znm-host/HostWindow.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class HostWindowTest : public testing::Test
{
protected:
    znmtest::TestDatabase m_db{data::Engine::SQLite, znmtest::Content::Demo};
};

TEST_F(HostWindowTest, FormIsEmbeddedAndFollowsTheFrameThroughTheExports)
{
    e2e::LoadedModule module(m_db.Params());
    QWidget &form = module.Form();
    EXPECT_FALSE(form.isVisible()) << "the load does not show the form";
    {
        znmhost::HostWindow window(e2e::Module(), module.Handle(), QStringLiteral("Empresa 1"));
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.Form(), &form);
        EXPECT_EQ(form.parentWidget(), window.FormArea());
        EXPECT_FALSE(form.isWindow());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.size(), QSize(790, 299)) << "the frame opens at the form's size";
        EXPECT_EQ(window.FormArea()->size(), form.size());

        window.resize(1000, 520);
        QApplication::processEvents();
        EXPECT_EQ(form.size(), window.FormArea()->size());
        EXPECT_EQ(form.width(), 1000);

        // The other two resize entry points, straight from the host.
        e2e::Module().ResizeW(QStringLiteral("800"), QStringLiteral("600"));
        EXPECT_EQ(form.size(), QSize(800, 600));
        e2e::Module().ResizeHeight(450);
        EXPECT_EQ(form.size(), QSize(800, 450));
    }
    // The frame gave the form back when it closed; the unload frees it.
    EXPECT_EQ(form.parentWidget(), nullptr);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(HostWindowTest, HandleThatIsNoWindowOfTheProcessIsRefused)
{
    EXPECT_EQ(znmhost::FindModuleForm(0), nullptr);
    EXPECT_THROW(znmhost::HostWindow(e2e::Module(), 0x7ffffff0u, QString()), std::exception);
}

} // namespace
