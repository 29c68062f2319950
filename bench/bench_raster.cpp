// Repainting a 600 x 400 window of about 50 controls (skinned buttons, nine-patch frames,
// Chinese and Latin labels, edits, colour blocks) with the raster target, against the
// recording target as the baseline (same window, same paint code, no pixels). Counters:
// ms_per_frame, and raster_over_recording measured alternately in one loop.
//
// BM_RasterFullFrame       the whole window painted into a raster target
// BM_WindowFullRepaint     the SDL window (offscreen driver) repainted and presented after a
//                          change of the background, which damages everything
// BM_WindowHoverRepaint    the mouse moving between two buttons: the change found by
//                          comparing paintings, only the two buttons repainted and presented
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "kit/kit.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/sdl/ssdl_image.h"

namespace {

using namespace SOUI;
using Clock = std::chrono::steady_clock;

// Builds a w by h bitmap whose outer 3 pixels on each side are `edge` and the rest `fill`, then
// returns it PNG-encoded so it can be registered as a resource.
std::string Png(int w, int h, uint32_t fill, uint32_t edge) {
    SAutoRefPtr<SBitmap> bmp = SBitmap::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->SetPixel(x, y, (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) ? edge : fill);
    // EncodePng writes the encoded bytes into `out`; its result is not checked, so a failed encode
    // would register an empty resource.
    std::string out;
    EncodePng(*bmp, &out);
    return out;
}

// The window: a caption, 10 skinned buttons, 20 labels, 6 edits, 4 frames with a text
// each, 4 colour blocks, a progress bar: 52 controls under the root.
std::string Layout() {
    // Positions are "x,y" with a size of "w,h"; the loops below lay controls out by index, so
    // changing a count can push controls past the 600 x 400 window.
    std::string xml = R"(<SOUI name="bench" size="600,400"><root colorBkgnd="#F0F4F8">
      <caption pos="0,0,-0,32" colorBkgnd="#385E8B">
        <text pos="10,0" size="200,32" colorText="#FFFFFF" font="size:14,bold:1">棱枫 性能测试</text>
        <imgbtn name="btn_min" pos="540,6" size="20,20" skin="skin_btn"/>
        <imgbtn name="btn_close" pos="568,6" size="20,20" skin="skin_btn"/>
      </caption>)";
    // Buttons stack down the left at y = 40 + 34*i, so button 9 spans y 346 to 374, just above the
    // progress bar at 360 only horizontally apart (x 10 to 120 versus 130 on).
    for (int i = 0; i < 10; ++i)
        xml += "<imgbtn name=\"btn" + std::to_string(i) + "\" pos=\"10," +
               std::to_string(40 + i * 34) +
               "\" size=\"110,28\" skin=\"skin_btn\" colorText=\"#FFFFFF\">按钮 Button " +
               std::to_string(i) + "</imgbtn>";
    // Two label columns at x 130 and 290 (i % 2), one row per pair at y = 40 + 22*(i/2); label 19
    // lands at (290, 238).
    for (int i = 0; i < 20; ++i)
        xml += "<text pos=\"" + std::to_string(130 + (i % 2) * 160) + "," +
               std::to_string(40 + (i / 2) * 22) +
               "\" size=\"150,20\" colorText=\"#333333\">线路 " + std::to_string(i) +
               " 北京 Beijing 42ms</text>";
    for (int i = 0; i < 6; ++i)
        xml += "<edit pos=\"450," + std::to_string(40 + i * 30) +
               "\" size=\"140,24\" colorBkgnd=\"#FFFFFF\" cueText=\"请输入\">文字" +
               std::to_string(i) + "</edit>";
    for (int i = 0; i < 4; ++i)
        xml += "<window pos=\"" + std::to_string(130 + i * 115) +
               ",270\" size=\"105,80\" skin=\"skin_frame\"><text pos=\"8,8\" size=\"90,20\" "
               "colorText=\"#222222\">面板 " +
               std::to_string(i) + "</text></window>";
    // Four blocks in a 2 by 2 grid at x 450 or 522, y 225 or 245, with alpha 100, 140, 180 and
    // 220, so blending is exercised at several strengths.
    for (int i = 0; i < 4; ++i)
        xml += "<window pos=\"" + std::to_string(450 + (i % 2) * 72) + "," +
               std::to_string(225 + (i / 2) * 20) +
               "\" size=\"68,16\" colorBkgnd=\"#40A060\" "
               "alpha=\"" +
               std::to_string(100 + i * 40) + "\"/>";
    xml += R"(<progress pos="130,360" size="460,12" value="40"/></root></SOUI>)";
    return xml;
}

// An application on the SDL backend (offscreen driver) with the bench window shown.
struct Scene {
    // The backend must exist before the application, which takes its render factory.
    Scene() : backend(Options()) {
        app = std::make_unique<SApplication>(backend.GetRenderFactory());
        // The 440-pixel-wide button image holds the imglist's 4 states side by side, 110 pixels
        // each, matching the buttons' 110 x 28 size.
        res.Add(L"PNG", L"btn", Png(440, 28, 0xFF2F6FD0u, 0xFF10203Fu));
        res.Add(L"PNG", L"frame", Png(24, 24, 0xFFE8F0FFu, 0xFF385E8Bu));
        res.Add(L"LAYOUT", L"bench", Layout());
        // Resources are added before the provider is registered and before the skins and layout
        // that name them ("PNG:btn", "LAYOUT:bench") are loaded.
        app->AddResProvider(&res, nullptr);
        pugi::xml_document doc;
        doc.load_string(R"(<uidef><font face="微软雅黑" size="12"/><skin>
            <imglist name="skin_btn" src="PNG:btn" states="4"/>
            <imgframe name="skin_frame" src="PNG:frame" margin="4"/></skin></uidef>)");
        app->GetUiDef().Load(doc.document_element());
        // Attached before the host window is created so that Create and ShowWindow go through the
        // SDL backend.
        backend.Attach(*app);
        host = std::make_unique<SHostWnd>(L"LAYOUT:bench");
        host->Create(0, 50, 50);
        host->ShowWindow(SW_SHOW);
        // Runs pending idle work so the window is laid out and shown before any case measures it.
        app->GetMsgLoop().PumpIdle();
    }
    // Destroys the window first, detaches the backend while the application still exists, then
    // destroys the application.
    ~Scene() {
        host.reset();
        backend.Detach();
        app.reset();
    }
    static SSdlOptions Options() {
        SSdlOptions options;
        options.videoDriver = "offscreen";
        return options;
    }
    int Controls() const {
        // Starts at -1 so the host window itself, popped first, is not counted; every descendant
        // at any depth is.
        int n = -1;  // the root
        std::vector<SWindow*> stack{host.get()};
        while (!stack.empty()) {
            SWindow* w = stack.back();
            stack.pop_back();
            ++n;
            for (int i = 0; i < w->GetChildrenCount(); ++i)
                stack.push_back(w->GetChild(i));
        }
        return n;
    }

    SResProviderMem res;
    SSdlBackend backend;
    std::unique_ptr<SApplication> app;
    std::unique_ptr<SHostWnd> host;
};

// Divides by at least 1 so a run with zero iterations reports 0 rather than dividing by zero; the
// ratio is skipped when no baseline time was recorded.
void Report(benchmark::State& state, Clock::duration subject, Clock::duration baseline) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] =
        std::chrono::duration<double, std::milli>(subject).count() / std::max(1.0, frames);
    if (baseline.count() > 0)
        state.counters["raster_over_recording"] =
            static_cast<double>(subject.count()) / static_cast<double>(baseline.count());
}

void BM_RecordingFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        // A fresh recording target each frame, so the op list does not grow across iterations; its
        // size is kept live so the render cannot be dropped.
        SRecordingRenderTarget rt(CSize(600, 400));
        scene.host->Render(rt);
        benchmark::DoNotOptimize(rt.Ops().size());
    }
    state.counters["controls"] = scene.Controls();
}

void BM_RasterFullFrame(benchmark::State& state) {
    Scene scene;
    // One raster target reused for every frame, so allocation is outside the measured time.
    auto rt = scene.backend.GetRasterFactory().CreateRasterTarget(CSize(600, 400));
    Clock::duration raster{};
    Clock::duration recording{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.host->Render(*rt);
        // Reading the centre pixel inside the timed span keeps the raster work observable.
        benchmark::DoNotOptimize(rt->Pixels().GetPixel(300, 200));
        const auto t1 = Clock::now();
        // The recording baseline is timed right after the raster frame in the same iteration, so
        // both sides see the same conditions.
        SRecordingRenderTarget rec(CSize(600, 400));
        scene.host->Render(rec);
        benchmark::DoNotOptimize(rec.Ops().size());
        raster += t1 - t0;
        recording += Clock::now() - t1;
    }
    Report(state, raster, recording);
}

void BM_WindowFullRepaint(benchmark::State& state) {
    Scene scene;
    SWindow* root = scene.host.get();
    bool flip = false;
    Clock::duration repaint{};
    Clock::duration recording{};
    for (auto _ : state) {
        // Alternates between two colours so every iteration is a real change; the change is made
        // before t0, so only Sync's repaint and present are timed.
        root->SetAttribute(L"colorBkgnd", (flip = !flip) ? L"#F8F4F0" : L"#F0F4F8");
        const auto t0 = Clock::now();
        scene.backend.Sync();
        const auto t1 = Clock::now();
        SRecordingRenderTarget rec(CSize(600, 400));
        scene.host->Render(rec);
        benchmark::DoNotOptimize(rec.Ops().size());
        repaint += t1 - t0;
        recording += Clock::now() - t1;
    }
    Report(state, repaint, recording);
    // The damage of the last Sync only; a background change is expected to damage the whole
    // window.
    state.counters["damage_rects"] =
        static_cast<double>(scene.backend.GetStats(scene.host->GetHostHwnd()).lastDamage.size());
}

void BM_WindowHoverRepaint(benchmark::State& state) {
    Scene scene;
    // Button 2's rectangle is y 108 to 136 and button 5's y 210 to 238, both x 10 to 120, so the
    // points are (65, 122) and (65, 224), far enough apart that only those two buttons change
    // hover state.
    const CPoint a = scene.host->FindChildByName(L"btn2")->GetWindowRect().CenterPoint();
    const CPoint b = scene.host->FindChildByName(L"btn5")->GetWindowRect().CenterPoint();
    bool flip = false;
    Clock::duration repaint{};
    Clock::duration recording{};
    for (auto _ : state) {
        const CPoint pt = (flip = !flip) ? a : b;
        // MAKELPARAM packs x into the low 16 bits and y into the high; the message is sent before
        // t0 so hit testing stays out of the repaint time.
        scene.host->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        const auto t0 = Clock::now();
        scene.backend.Sync();
        const auto t1 = Clock::now();
        SRecordingRenderTarget rec(CSize(600, 400));
        scene.host->Render(rec);
        benchmark::DoNotOptimize(rec.Ops().size());
        repaint += t1 - t0;
        recording += Clock::now() - t1;
    }
    Report(state, repaint, recording);
}

BENCHMARK(BM_RecordingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterFullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowFullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowHoverRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
