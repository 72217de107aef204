#include "app/widgets/KivoMainForm.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace kivo;

TEST(MainWindow, StartsWithTheProgramName)
{
    TKivoForm form;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Kivo");
    EXPECT_TRUE(form.isVisible());
}
