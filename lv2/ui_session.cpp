// The LV2 editor: the plug-in's skinned editor, embedded in the host's window
// (ui:parent), driven by the host's idle calls as a VST host drives it with
// effEditIdle, and talking to the host through a stand-in effect (ui_proxy.h)
// whose host callback lands here. Port events set the stand-in's parameters
// and readings; the editor's changes go out as port writes, its drags bracketed
// by touch gestures where the host offers them.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "banked_effect.h"
#include "editor_window.h"
#include "gui_editor.h"
#include "plugin_facts.h"
#include "port_layout.h"
#include "ui_entry.h"
#include "ui_proxy.h"

namespace {

// Walks the host's null-terminated feature list and returns the data of the first feature whose
// URI matches. A null list, a feature with a null URI, or no match all give nullptr.
const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

// Copies the float's bytes instead of comparing floats, so the echo check matches exactly what was
// written: -0.0 and 0.0 differ here, and a NaN can still match itself.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class UiSession {
public:
    UiSession(LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, const LV2UI_Touch* touchFeature)
        : write(writeFunction), controller(hostController), touch(touchFeature) {}
    ~UiSession() { close(); }
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    // Makes the stand-in and opens its editor in parent; false on failure.
    bool open(void* parent);
    LV2UI_Widget widget() const;
    void size(int& width, int& height) const;
    void portEvent(std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);
    void idle() { dispatch(effEditIdle); }

private:
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                              void* ptr, float opt);
    // Returns 0 without a record, which is the case before open() has made one and after close().
    VstIntPtr dispatch(VstInt32 opcode, void* ptr = nullptr) {
        return record ? record->dispatcher(record, opcode, 0, 0, ptr, 0.0f) : 0;
    }
    void close();
    void edited(std::int32_t parameter, float value);
    void gesture(std::int32_t parameter, bool grabbed);

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
    BankedEffect* proxy = nullptr;
    AEffect* record = nullptr;
    std::unique_ptr<PortLayout> layout;
    // What the editor last wrote to each control input: a host that echoes it
    // back must not move the control the user is dragging.
    std::uint32_t writtenBits[PortLayout::kMaxControls] = {};
    // Set by edited() and cleared by the very next port event on that control, so at most one
    // incoming value is treated as the echo.
    bool echoExpected[PortLayout::kMaxControls] = {};
};

bool UiSession::open(void* parent) {
    try {
        proxy = createUiProxy(hostCallback);
    } catch (...) {
        proxy = nullptr;
    }
    if (!proxy) return false;
    if (proxy->creationFailed() || !proxy->editorObject()) {
        delete proxy;
        proxy = nullptr;
        return false;
    }
    record = proxy->getAeffect();
    // The host callback finds the session through user. It also answers nothing until layout
    // exists, so any callback before the next line gets 0.
    record->user = this;
    layout = std::make_unique<PortLayout>(proxy->parameters(), proxy->readings());
    dispatch(effOpen);
    // Succeeds only if the editor reports it opened (1) and a native window handle exists. On
    // failure record stays set, and the destructor's close() tears it down.
    return dispatch(effEditOpen, parent) == 1 && widget() != nullptr;
}

void UiSession::close() {
    if (!record) return;
    AEffect* closing = std::exchange(record, nullptr);
    closing->dispatcher(closing, effEditClose, 0, 0, nullptr, 0.0f);
    // proxy is only forgotten, not deleted: effClose has already disposed of it.
    closing->dispatcher(closing, effClose, 0, 0, nullptr, 0.0f);  // deletes the stand-in
    proxy = nullptr;
}

LV2UI_Widget UiSession::widget() const {
    auto* editor = proxy ? dynamic_cast<GuiEditor*>(proxy->editorObject()) : nullptr;
    EditorWindow* window = editor ? editor->getWindow() : nullptr;
    return window ? reinterpret_cast<LV2UI_Widget>(window->getNativeHandle()) : nullptr;
}

void UiSession::size(int& width, int& height) const {
    auto* editor = proxy ? dynamic_cast<GuiEditor*>(proxy->editorObject()) : nullptr;
    // Reports 0 by 0 when there is no editor.
    width = editor ? editor->getEditorRect().right - editor->getEditorRect().left : 0;
    height = editor ? editor->getEditorRect().bottom - editor->getEditorRect().top : 0;
}

void UiSession::portEvent(std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer) {
    // Only plain control values are accepted: format 0 carrying exactly one float.
    if (!record || format != 0 || bufferSize != sizeof(float) || !buffer) return;
    float value;
    // memcpy avoids assuming the host's buffer is aligned for a float.
    std::memcpy(&value, buffer, sizeof value);
    if (const ParameterInfo* row = layout->parameterRowAt(port)) {
        // Control inputs follow the audio ports, so this index into writtenBits and echoExpected
        // is the port minus the audio port count.
        const std::uint32_t slot = port - PortLayout::kAudioPorts;
        // If the editor wrote 0.25 and the host sends 0.25 straight back, the bits match and
        // setParameter is skipped, so the control being dragged is not moved. Any other value, or
        // a second 0.25, goes through.
        const bool echo = echoExpected[slot] && writtenBits[slot] == bitsOf(value);
        echoExpected[slot] = false;
        if (!echo) record->setParameter(record, layout->parameterAt(port), normalizedValue(*row, value));
    } else if (const ReadingInfo* reading = layout->readingAt(port)) {
        if (auto* mirror = dynamic_cast<ReadingMirror*>(proxy)) mirror->showReading(reading->index, value);
    }
}

void UiSession::edited(std::int32_t parameter, float value) {
    const std::uint32_t port = layout->portOfParameter(parameter);
    if (port == PortLayout::kNoPort || !write) return;
    // The bits recorded are those of the exact float sent, so the host's echo compares like with
    // like.
    const float portValueWritten = portValue(*layout->parameterRowAt(port), value);
    const std::uint32_t slot = port - PortLayout::kAudioPorts;
    writtenBits[slot] = bitsOf(portValueWritten);
    echoExpected[slot] = true;
    write(controller, port, sizeof(float), 0, &portValueWritten);
}

void UiSession::gesture(std::int32_t parameter, bool grabbed) {
    const std::uint32_t port = layout->portOfParameter(parameter);
    // Touch gestures are sent only when the host offered the touch feature together with its
    // function.
    if (port != PortLayout::kNoPort && touch && touch->touch) touch->touch(touch->handle, port, grabbed);
}

VstIntPtr VSTCALLBACK UiSession::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                              float opt) {
    // The version is answered before looking up the session, so it works even when user has not
    // been set yet.
    if (opcode == audioMasterVersion) return 2400;
    auto* session = effect ? static_cast<UiSession*>(effect->user) : nullptr;
    // Callbacks that come before open() has set the layout are ignored.
    if (!session || !session->layout) return 0;
    switch (opcode) {
        case audioMasterAutomate: session->edited(index, opt); return 0;
        // Begin and end edit report 1 whether or not the host supports touch.
        case audioMasterBeginEdit: session->gesture(index, true); return 1;
        case audioMasterEndEdit: session->gesture(index, false); return 1;
        default: return 0;
    }
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    // Only the plug-in this UI belongs to is accepted.
    if (!pluginUri || std::strcmp(pluginUri, lv2PluginFacts().uri) != 0) return nullptr;
    void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
    if (!parent) return nullptr;  // the editor only lives embedded
    // Touch and resize are optional. Without them, gestures are dropped and no size is reported.
    const auto* touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
    const auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
    try {
        auto session = std::make_unique<UiSession>(write, controller, touch);
        if (!session->open(parent)) return nullptr;
        if (widget) *widget = session->widget();
        // After opening, the editor's rectangle is passed on to the host as the initial size.
        if (resize && resize->ui_resize) {
            int width = 0, height = 0;
            session->size(width, height);
            resize->ui_resize(resize->handle, width, height);
        }
        // The host now owns the session, and cleanup() deletes it.
        return session.release();
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    try {
        // No exception may escape into the host's C code, and the same holds for every entry point
        // below.
        delete static_cast<UiSession*>(handle);
    } catch (...) {
    }
}

void portEvent(LV2UI_Handle handle, std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format,
               const void* buffer) {
    try {
        static_cast<UiSession*>(handle)->portEvent(port, bufferSize, format, buffer);
    } catch (...) {
    }
}

int idle(LV2UI_Handle handle) {
    try {
        static_cast<UiSession*>(handle)->idle();
    } catch (...) {
    }
    // Always 0, which in the LV2 idle interface means the UI is still open.
    return 0;
}

const void* extensionData(const char* uri) {
    // The idle interface is the only extension data offered.
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    // The UI's URI is the plug-in's URI with ":ui" appended. The static string keeps c_str() valid
    // for as long as the library is loaded.
    static const std::string uri = std::string(lv2PluginFacts().uri) + ":ui";
    static const LV2UI_Descriptor descriptor = {uri.c_str(), instantiate, cleanup, portEvent, extensionData};
    // Only one UI is exported.
    return index == 0 ? &descriptor : nullptr;
}
