/*
 * Checks that the Qt file dialogs are installed only while the widget handlers object lives, and
 * that the handler set before it, or none, is back afterwards.
 */
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/widgets/QtFileDialogs.h"
#include "core/widgets/WidgetServices.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(FileDialogs, TheQtDialogsServeWhileTheWidgetHandlersLiveAndNothingIsChosenWithoutAHandler)
{
    // The old text proves that a failed choice empties the path.
    QString path = QStringLiteral("stale");
    EXPECT_FALSE(ZEPChooseFile({true, QStringLiteral("Export test runs"), QStringLiteral("a.RUN"), {}}, path));
    EXPECT_TRUE(path.isEmpty());
    {
        ScopedScriptedFileDialogs scripted;
        {
            TWidgetHandlers handlers;
            EXPECT_NE(dynamic_cast<TQtFileDialogHandler*>(GetFileDialogHandler()), nullptr);
        }
        EXPECT_EQ(GetFileDialogHandler(), &scripted);
    }
    EXPECT_EQ(GetFileDialogHandler(), nullptr);
}
