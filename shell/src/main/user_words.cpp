#include "main/user_words.hpp"

#include <array>

namespace kelva {
namespace {

constexpr webshell::PageWords persian{
    "fa",
    true,
    {"اتصال به شبکه برقرار نیست", "این رایانه به هیچ شبکه‌ای وصل نیست.", "شبکه در دسترس نیست"},
    {"سرور پاسخ نداد", "سرور در دسترس نیست یا به درخواست پاسخ نداد.", "اتصال به سرور برقرار نشد"},
    {"گواهی امنیتی سرور معتبر نیست", "برای حفظ امنیت شما اتصال برقرار نشد و چیزی به سرور فرستاده نشد.",
     "گواهی سرور پذیرفته نشد"},
    {"صفحه چند بار پشت سر هم از کار افتاد",
     "صفحه در یک دقیقه سه بار بسته شد؛ برای جلوگیری از تکرار، دیگر خودکار باز نمی‌شود.", "فرایند صفحه پایان یافت"},
    {"صفحه باز نشد", "بارگذاری صفحه با خطا روبه‌رو شد.", "صفحه بارگذاری نشد"},
    "به‌محض برقراری اتصال، صفحه خودبه‌خود دوباره باز می‌شود.",
    "تلاش دوباره",
    "؛ ",
    {"صادرکنندهٔ گواهی مورد اعتماد نیست", "گواهی متعلق به این نشانی نیست", "گواهی هنوز معتبر نشده است",
     "گواهی منقضی شده است", "گواهی باطل شده است", "گواهی از الگوریتمی ناامن استفاده می‌کند",
     "گواهی را نمی‌توان بررسی کرد"},
    "فرایند صفحه از کار افتاد",
    "صفحه بیش از اندازهٔ مجاز حافظه مصرف کرد",
};

} // namespace

// The English is the layer's own.
std::span<const webshell::PageWords> page_words()
{
    static const std::array<webshell::PageWords, 2> words{persian, webshell::neutral_page_words()};
    return words;
}

const webshell::DialogWords& dialog_words()
{
    static constexpr webshell::DialogWords words{
        .open_outside = "این نشانی با {name} باز شود؟\nOpen this address with {name}?",
        .not_downloaded = "«{name}» بارگیری نشد.\n\u201C{name}\u201D could not be downloaded.",
        .kept_as =
            "آنچه بارگیری شد با نام «{name}» نگه داشته شد.\nWhat was downloaded is kept as \u201C{name}\u201D.",
        .saved_as = "«{name}» با نام «{other}» ذخیره شد.\n\u201C{name}\u201D was saved as \u201C{other}\u201D.",
        .name_taken = "پرونده‌ای با همین نام در این پوشه هست.\nAnother file of that name is in the folder.",
        .wants_clipboard = "{name} می‌خواهد آنچه را کپی کرده‌اید بچسباند.\n{name} wants to paste what you copied.",
        .wants_notifications = "{name} می‌خواهد روی میزکار شما اعلان نشان دهد.\n"
                               "{name} wants to show notifications on your desktop.",
        .wants_location = "{name} می‌خواهد از مکان شما باخبر شود.\n{name} wants to know your location.",
        .wants_camera = "{name} می‌خواهد از دوربین شما استفاده کند.\n{name} wants to use your camera.",
        .wants_microphone = "{name} می‌خواهد از میکروفون شما استفاده کند.\n{name} wants to use your microphone.",
        .wants_camera_and_microphone = "{name} می‌خواهد از دوربین و میکروفون شما استفاده کند.\n"
                                       "{name} wants to use your camera and microphone.",
        .wants_screen = "{name} می‌خواهد صفحهٔ نمایش شما را به اشتراک بگذارد.\n{name} wants to share your screen.",
        // The key of each item stays the English word's.
        .allow = "اجازه دادن / _Allow",
        .deny = "اجازه ندادن / _Don't Allow",
        .undo = "واگرد / _Undo",
        .redo = "ازنو / _Redo",
    };
    return words;
}

} // namespace kelva
