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
        "این نشانی با {name} باز شود؟\nOpen this address with {name}?",
        "«{name}» بارگیری نشد.\n\u201C{name}\u201D could not be downloaded.",
        "آنچه بارگیری شد با نام «{name}» نگه داشته شد.\nWhat was downloaded is kept as \u201C{name}\u201D.",
        "«{name}» با نام «{other}» ذخیره شد.\n\u201C{name}\u201D was saved as \u201C{other}\u201D.",
        "پرونده‌ای با همین نام در این پوشه هست.\nAnother file of that name is in the folder.",
    };
    return words;
}

} // namespace kelva
