// Set-up of the information window's tests: the controller harness with its devserver, the
// kit as the program sets it up on SDL's offscreen driver, a logged-in session, and the window
// created without an owner and initialised as the main window does it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/infor/infor_dlg.h"
#include "window_support/window_kit.h"

namespace infor_test {

// A node of the devserver's data set; no addresses unless given.
devserver::Node MakeNode(int id, const std::string& areaId, const std::string& name,
                         const std::string& support = "1,2,3", const std::string& pingIp = "");

// The window with a count of the latency results it has shown.
class TestInforDlg : public CInforDlg {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    int LatenciesShown() const { return m_latenciesShown; }

private:
    int m_latenciesShown = 0;
};

class InforTest : public testsupport::WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::WindowKitOptions KitOptions() const override;

    // Replaces the data set's areas and nodes (page size as given).
    void ServeData(std::vector<devserver::Area> areas, std::vector<devserver::Node> nodes,
                   int pageSize = 8);
    // Logs in as "demo" through the controller (the areas worker starts).
    void LogIn() { LogInDemo(); }
    // Creates the window, initialises it and shows it.
    void OpenWindow();
    void CloseWindow();

    // The names shown in the node list, row by row.
    std::vector<std::wstring> RowTexts(const wchar_t* name);
    // Waits until the list shows the given first row name.
    bool WaitForRows(size_t count);
    // Waits until the window has shown the first latency results (they select row 0 again).
    bool WaitForLatencies();
    bool IsShown(const wchar_t* name);
    std::wstring Text(const wchar_t* name);
    bool Click(const wchar_t* name);
    // Clicks the shown control of that name (pages repeat names).
    bool ClickShown(const wchar_t* name);
    // The latest node-list fetch requests seen by the devserver.
    size_t FetchCount();
    std::string LastFetchField(const std::string& key);

    std::unique_ptr<TestInforDlg> dlg;
};

// Compares a screenshot with tests/infor/golden/<name>; BRIMLA_UPDATE_GOLDEN=1 writes it.
::testing::AssertionResult MatchesGolden(const SOUI::SBitmap& shot, const std::string& name,
                                         int tolerance = 8);

}  // namespace infor_test
