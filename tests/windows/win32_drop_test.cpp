// Files dragged onto an editor window through OLE, as Explorer does it:
// DoDragDrop with a file list, the button released over the window.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "editor_window.h"
#include "win32_platform.h"
#include "win32_test_host.h"

using wintest::HostWindow;

namespace {

// Screen position of the host window's top-left corner; drop points are offsets from it, so kHostX
// + 40 lands at window x 40.
constexpr int kHostX = 100;
constexpr int kHostY = 100;

// Takes (or declines) drops over its bounds and records them.
class DropRecorder : public Widget {
public:
    // taking is what every acceptDrop call returns; the drop is recorded either way, so a declined
    // drop still counts in drops.
    DropRecorder(const PixelRect& r, bool taking) : Widget(r), takes(taking) {}
    // Appends all count names in order, keeps only the latest kind and point, and returns takes to
    // say whether the drop was taken.
    bool acceptDrop(const char* const* items, int count, int dropKind, PixelPoint at) override {
        for (int i = 0; i < count; ++i) names.emplace_back(items[i]);
        kind = dropKind;
        where = at;
        ++drops;
        return takes;
    }
    bool takes;
    std::vector<std::string> names;
    int kind = -1;
    int drops = 0;
    PixelPoint where{};
};

// A data object offering one thing: a CF_HDROP list of files.
class FileList final : public IDataObject {
public:
    explicit FileList(std::vector<std::wstring> names) : files(std::move(names)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Reference counts are not kept: the object lives on dragAndDrop's stack and must outlive the
    // DoDragDrop call that uses it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Builds a DROPFILES header followed by the wide paths, each null-terminated, with one more
    // null ending the list. For files "a" and "bc", chars is 1 + 2 + 3 = 6. GHND zero-fills the
    // block, so the closing null needs no write.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        std::size_t chars = 1;
        for (const std::wstring& f : files) chars += f.size() + 1;
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        if (!memory) return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // pFiles is the list's offset from the block start, right after the header; fWide marks
        // the names as UTF-16.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* text = reinterpret_cast<wchar_t*>(drop + 1);
        for (const std::wstring& f : files) {
            std::memcpy(text, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
            text += f.size() + 1;
        }
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object, the receiver frees the HGLOBAL through ReleaseStgMedium; it is
        // not freed here.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // A null format, another clipboard format, or a request without TYMED_HGLOBAL is refused.
        return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> files;
};

// Drops when the left button is up.
class ButtonSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Escape cancels. Otherwise the drag goes on while the left button is held and drops once it
    // is released, so the release sent from dragAndDrop's helper thread ends the drag.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

void sendMouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.dx = dx;
    input.mi.dy = dy;
    SendInput(1, &input, sizeof input);
}

// Drags files from outside onto the screen point (x, y) and drops them there;
// the effect the drop reported.
DWORD dragAndDrop(const std::vector<std::wstring>& files, int x, int y) {
    FileList data(files);
    ButtonSource source;
    // The press goes in before DoDragDrop so its loop starts with the button down; with the button
    // up, QueryContinueDrag would drop at once.
    SetCursorPos(x, y);
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    // DoDragDrop blocks this thread in its own loop until the drop, so the moves and the release
    // must come from another thread.
    std::thread user([] {
        for (int i = 0; i < 4; ++i) {
            Sleep(60);
            // Moves alternate -1, +1, -1, +1, a net shift of zero, so the pointer ends over (x, y)
            // while the loop still sees motion.
            sendMouse(MOUSEEVENTF_MOVE, i % 2 ? 1 : -1, 0);
        }
        Sleep(60);
        sendMouse(MOUSEEVENTF_LEFTUP);
    });
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
    // Joined after DoDragDrop returns; pumping then delivers whatever the drop posted to the
    // window.
    user.join();
    wintest::pumpMessages();
    return effect;
}

std::wstring tempFolder() {
    wchar_t base[MAX_PATH] = {};
    // GetTempPathW's result ends in a backslash, so the name is appended directly; the process id
    // keeps parallel runs apart, and an existing folder is not an error here.
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"marvex-drop-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void writeFile(const std::wstring& name) {
    HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

bool makeShortcut(const std::wstring& link, const std::wstring& target) {
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    IPersistFile* file = nullptr;
    // The && chain stops at the first failure; file stays null if QueryInterface is not reached or
    // fails, which is why its Release is guarded.
    bool ok = SUCCEEDED(shellLink->SetPath(target.c_str())) &&
              SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Save(link.c_str(), TRUE));
    if (file) file->Release();
    shellLink->Release();
    return ok;
}

class Win32Drop : public testing::Test {
protected:
    void SetUp() override {
        // OLE must be initialized on this thread before DoDragDrop and the shell-link object are
        // used.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        folder = tempFolder();
    }
    // Deletes each path file() handed out, written or not, before the folder, which
    // RemoveDirectoryW removes only when empty.
    void TearDown() override {
        for (const std::wstring& f : made) DeleteFileW(f.c_str());
        RemoveDirectoryW(folder.c_str());
        OleUninitialize();
    }
    std::wstring file(const std::wstring& name) {
        made.push_back(folder + L"\\" + name);
        return made.back();
    }

    std::wstring folder;
    std::vector<std::wstring> made;
};

}  // namespace

TEST_F(Win32Drop, DroppedFilesReachTheWidgetUnderThePointerAsUtf8WithShortcutsResolved) {
    // (Wine's shortcuts keep their targets in the ANSI code page: the name
    // beyond it belongs to the plain file.)
    const std::wstring plain = file(L"take \u03c9.wav");
    const std::wstring target = file(L"r\u00e9verb.wav");
    const std::wstring link = file(L"Shortcut.LNK");
    writeFile(plain);
    writeFile(target);
    ASSERT_TRUE(makeShortcut(link, target));

    HostWindow host(kHostX, kHostY, 200, 150);
    EditorWindow window({0, 0, 200, 150}, host.parent(), nullptr);
    auto* below = new DropRecorder({0, 0, 200, 150}, true);
    // declines starts at x 100 and was added after below; the first drop at window x 40 misses it,
    // the second at x 150 hits it.
    auto* declines = new DropRecorder({100, 0, 200, 150}, false);
    window.addChild(below);
    window.addChild(declines);
    ASSERT_TRUE(window.isDropEnabled());
    wintest::pumpFor(30);

    // Screen (140, 160) is window point (40, 60), inside below only.
    const DWORD effect = dragAndDrop({plain, link}, kHostX + 40, kHostY + 60);
    ASSERT_EQ(below->drops, 1);
    EXPECT_EQ(declines->drops, 0);
    ASSERT_EQ(below->names.size(), 2u);
    EXPECT_EQ(below->names[0], win32::narrow(plain));
    // The shortcut reaches the widget as its target's path, not as the .lnk's own.
    EXPECT_EQ(below->names[1], win32::narrow(target));
    EXPECT_EQ(below->kind, 0);
    EXPECT_NEAR(below->where.x, 40, 2);
    EXPECT_NEAR(below->where.y, 60, 2);
    // Taken as a copy, never a move: a source told "moved" deletes its files.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));

    // Where the widget on top declines, the walk goes on to the one below.
    const DWORD second = dragAndDrop({plain}, kHostX + 150, kHostY + 60);
    // declines was asked first and returned false; below then took the drop, its count going from
    // 1 to 2.
    EXPECT_EQ(declines->drops, 1);
    EXPECT_EQ(below->drops, 2);
    EXPECT_EQ(second, static_cast<DWORD>(DROPEFFECT_COPY));
}

TEST_F(Win32Drop, ADropNoWidgetTakesReportsNoEffect) {
    const std::wstring plain = file(L"take.wav");
    writeFile(plain);
    HostWindow host(kHostX, kHostY, 200, 150);
    EditorWindow window({0, 0, 200, 150}, host.parent(), nullptr);
    auto* declines = new DropRecorder({0, 0, 100, 150}, false);
    window.addChild(declines);
    wintest::pumpFor(30);
    // x 40 is inside declines, which refuses, so no widget takes the drop and DoDragDrop reports
    // DROPEFFECT_NONE.
    EXPECT_EQ(dragAndDrop({plain}, kHostX + 40, kHostY + 60), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(declines->drops, 1);
    // x 150 lies outside declines' bounds, so it is not asked and its count stays at 1.
    EXPECT_EQ(dragAndDrop({plain}, kHostX + 150, kHostY + 60), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(declines->drops, 1);
}

TEST_F(Win32Drop, ShortcutsResolveAnyCaseAndOtherNamesStayAsTheyAre) {
    const std::wstring target = file(L"target.wav");
    const std::wstring link = file(L"lower.lnk");
    writeFile(target);
    ASSERT_TRUE(makeShortcut(link, target));
    EXPECT_EQ(win32::resolveShortcut(win32::narrow(link)), win32::narrow(target));
    EXPECT_EQ(win32::resolveShortcut(win32::narrow(target)), win32::narrow(target));
    const std::wstring broken = file(L"broken.lnk");
    writeFile(broken);  // empty: not a shortcut
    EXPECT_EQ(win32::resolveShortcut(win32::narrow(broken)), win32::narrow(broken));
    // A relative name with no extension comes back unchanged, though no such file exists.
    EXPECT_EQ(win32::resolveShortcut("no-extension"), "no-extension");
}
