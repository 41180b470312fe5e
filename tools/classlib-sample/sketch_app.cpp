/*
 * Starts the single-document sketch application: one template ties the document, frame and view
 * classes together, and then the command line opens or creates the sketch.
 */
#include "tools/classlib-sample/sketch_app.h"

#include <cstdio>

#include "platform/classlib/doctempl.h"
#include "tools/classlib-sample/main_frame.h"
#include "tools/classlib-sample/res/ids.h"
#include "tools/classlib-sample/sketch_doc.h"
#include "tools/classlib-sample/sketch_view.h"

HINSTANCE sketchResourceModule();

BOOL CSketchApp::InitInstance() {
    SetRegistryKey(u"Class Library Sample");
    LoadStdProfileSettings(4);
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSketchDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CSketchView)));
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (!ProcessShellCommand(info)) return FALSE;
    // "started" is written and flushed only after the command line's document is open.
    std::printf("started\n");
    std::fflush(stdout);
    return TRUE;
}

int SketchMain(const std::u16string& commandLine) {
    // The application object lives on this frame for the whole of AfxWinMain.
    CSketchApp app;
    return AfxWinMain(sketchResourceModule(), commandLine.c_str());
}
