#pragma once
// The words of the layer's own questions and notices. An application gives
// its own through AppContext::dialog_words; without them they are the
// layer's neutral English. "{name}" and "{other}" stand for the names a text
// is about, wherever they stand (a text may say them in two languages).

#include <string>
#include <string_view>

namespace webshell {

struct DialogWords {
    std::string_view open_outside;   // {name}: the program that would open the address
    std::string_view not_downloaded; // {name}: the file
    std::string_view kept_as;        // {name}: the file what arrived is kept in
    std::string_view saved_as;       // {name}: the name chosen, {other}: the one it was saved under
    std::string_view name_taken;

    // These default to the layer's neutral English, so an application's own
    // words may leave them out. "_" marks a button's or menu item's key.
    // A page's permission question, {name}: the page's host.
    std::string_view wants_clipboard = "{name} wants to paste what you copied.";
    std::string_view wants_notifications = "{name} wants to show notifications on your desktop.";
    std::string_view wants_location = "{name} wants to know your location.";
    std::string_view wants_camera = "{name} wants to use your camera.";
    std::string_view wants_microphone = "{name} wants to use your microphone.";
    std::string_view wants_camera_and_microphone = "{name} wants to use your camera and microphone.";
    std::string_view wants_screen = "{name} wants to share your screen.";
    std::string_view allow = "_Allow";
    std::string_view deny = "_Don't Allow";
    // Items a text field's context menu gains.
    std::string_view undo = "_Undo";
    std::string_view redo = "_Redo";
};

const DialogWords& neutral_dialog_words();

// `text` with each {name} and {other} replaced.
std::string dialog_text(std::string_view text, std::string_view name, std::string_view other = {});

} // namespace webshell
