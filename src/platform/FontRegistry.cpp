/*
 * Turns font names such as "Arial-Bold" into Pango descriptions and owns the font map, context and
 * options used to lay text out. A name is split into family, weight and style, the family is
 * mapped through a table, and fallback families are appended. Font files added at run time go into
 * the same fontconfig configuration the map reads, after which map and context are told to drop
 * what they had cached. Nothing here locks.
 */
#include "platform/FontRegistry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/Log.h"

namespace Velm::Platform {

namespace {
// tolower is undefined for negative values, which bytes above 127 become where char is signed;
// hence the unsigned char.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct Parsed {
    std::string family;
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    PangoStyle style = PANGO_STYLE_NORMAL;
};

// Splits at the last dash: "Foo-Bar-Bold" gives family "Foo-Bar" and suffix "bold". A dash in
// first place does not split.
Parsed parse(const std::string& name) {
    Parsed p;
    std::string base = name;
    std::string suffix;
    const auto dash = name.rfind('-');
    if (dash != std::string::npos && dash > 0) {
        base = name.substr(0, dash);
        suffix = lower(name.substr(dash + 1));
    }
    // Substrings are tested, so "semibold" counts as bold and "bolditalic" sets the weight here
    // and the style further down.
    if (suffix.find("bold") != std::string::npos) {
        p.weight = PANGO_WEIGHT_BOLD;
    } else if (suffix.find("medium") != std::string::npos) {
        p.weight = PANGO_WEIGHT_MEDIUM;
    } else if (suffix.find("light") != std::string::npos) {
        p.weight = PANGO_WEIGHT_LIGHT;
    } else if (!suffix.empty() && suffix.find("italic") == std::string::npos &&
               suffix.find("regular") == std::string::npos && suffix.find("oblique") == std::string::npos) {
        // The table's "sans-serif" entry depends on this: its suffix "serif" names no weight or
        // style, so the full name is looked up.
        base = name; // a dash that is part of the family name
    }
    if (suffix.find("italic") != std::string::npos || suffix.find("oblique") != std::string::npos) {
        p.style = PANGO_STYLE_ITALIC;
    }
    // Keys must be lower case, because the lookup lowers the name first.
    static const std::map<std::string, std::string> kFamilies = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"helveticaneue", "Liberation Sans"},
        {"helvetica neue", "Liberation Sans"},
        {"arialmt", "Liberation Sans"},
        {"times", "Liberation Serif"},
        {"times new roman", "Liberation Serif"},
        {"timesnewromanpsmt", "Liberation Serif"},
        {"courier", "Liberation Mono"},
        {"courier new", "Liberation Mono"},
        {"sans-serif", "Liberation Sans"},
        {"sans", "Liberation Sans"},
        {"serif", "Liberation Serif"},
        {"monospace", "Liberation Mono"},
    };
    const auto it = kFamilies.find(lower(base));
    // A family not in the table keeps its own spelling; an empty name becomes Liberation Sans.
    p.family = it != kFamilies.end() ? it->second : (base.empty() ? "Liberation Sans" : base);
    return p;
}
} // namespace

const char* const FontRegistry::kCJKFamily = "WenQuanYi Zen Hei";

FontRegistry& FontRegistry::getInstance() {
    // Allocated once and never deleted, so the context and options handed out stay valid even
    // while static objects are destroyed at exit.
    static FontRegistry* registry = new FontRegistry();
    return *registry;
}

namespace {
// The system's fonts and caches but none of its rules: a user's or a machine's
// fontconfig settings (hinting, substitutions) must not change text metrics.
FcConfig* ruleFreeConfig() {
    static const char kConfig[] =
        "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
        "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
        "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
        "</fontconfig>";
    // Starts from an empty configuration, so just the directories listed above are scanned. The
    // caller owns the result; null means that the font map keeps its default configuration.
    FcConfig* config = FcConfigCreate();
    if (!config) {
        return nullptr;
    }
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfig), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        Log::write(LogPriority::Warn, "FontRegistry", "private font configuration failed; using the system's");
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}
} // namespace

FontRegistry::FontRegistry() {
    // The FreeType kind is asked for by name because a private configuration can be set just on a
    // fontconfig-based map. If cairo lacks it, the default map serves.
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap_) {
        fontMap_ = pango_cairo_font_map_new();
    }
    if (PANGO_IS_FC_FONT_MAP(fontMap_)) {
        config_ = ruleFreeConfig();
        if (config_) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
        }
    }
    context_ = pango_font_map_create_context(fontMap_);
    options_ = cairo_font_options_create();
    cairo_font_options_set_antialias(options_, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options_, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(context_, options_);
    // A point is 1/72 inch, so at 72 dots per inch one layout unit is one point.
    pango_cairo_context_set_resolution(context_, 72.0);
    // Otherwise Pango rounds glyph positions to whole units, and text widths would no longer scale
    // evenly with the font size.
    pango_context_set_round_glyph_positions(context_, FALSE);
    pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);
}

std::string FontRegistry::familyFor(const std::string& fontName) const { return parse(fontName).family; }

PangoFontDescription* FontRegistry::describe(const std::string& fontName, float size) const {
    const Parsed p = parse(fontName);
    PangoFontDescription* d = pango_font_description_new();
    // An unknown family falls back to Liberation Sans rather than whatever font scores best;
    // Chinese, Japanese and Korean text, which it lacks, to one CJK family.
    std::string families = p.family == "Liberation Sans" ? p.family : p.family + ",Liberation Sans";
    // Pango tries the families from left to right: "Foo-Bold" yields "Foo,Liberation
    // Sans,WenQuanYi Zen Hei" with bold weight.
    families += std::string(",") + kCJKFamily;
    pango_font_description_set_family(d, families.c_str());
    pango_font_description_set_weight(d, p.weight);
    pango_font_description_set_style(d, p.style);
    // Zero, negative and NaN sizes all fail this test and become 12.
    const float points = size > 0.0f ? size : 12.0f;
    // Pango counts in 1/1024 units, so size 12 is stored as 12288. An absolute size is not scaled
    // by the context's resolution.
    pango_font_description_set_absolute_size(d, static_cast<double>(points) * PANGO_SCALE);
    return d;
}

std::string FontRegistry::registerFontFile(const std::string& path) {
    const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
    int count = 0;
    // Index 0 reads the first face, so for a collection the name returned is that face's family.
    FcPattern* pattern = FcFreeTypeQuery(file, 0, nullptr, &count);
    if (!pattern) {
        Log::write(LogPriority::Warn, "FontRegistry", "font file \"%s\" unreadable", path.c_str());
        return {};
    }
    FcChar8* family = nullptr;
    std::string result;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family) {
        // Copied now because family points into the pattern, which is destroyed next.
        result = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(pattern);
    // The file must join the configuration the font map uses: the private one, or the current one
    // when that could not be built. A font without a family name is refused, since callers ask for
    // fonts by family.
    if (result.empty() || !FcConfigAppFontAddFile(config_ ? config_ : FcConfigGetCurrent(), file)) {
        Log::write(LogPriority::Warn, "FontRegistry", "font file \"%s\" could not be added", path.c_str());
        return {};
    }
    if (PANGO_IS_FC_FONT_MAP(fontMap_)) {
        // Makes the map drop its cached fonts; without it a family looked up earlier could keep
        // its old fallback.
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
    }
    // Layouts made from this context compute themselves again on next use.
    pango_context_changed(context_);
    return result;
}

} // namespace Velm::Platform

// Fontconfig and Pango keep font caches for the life of the process and never
// free them; the leak checker of sanitizer builds is told to look past them.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELM_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature above.
#define VELM_LEAK_CHECKED 1
#endif
#if defined(VELM_LEAK_CHECKED)
// The leak checker finds this function by its exact name, so it needs C linkage and must stay
// outside the namespace. Each "leak:" line drops reports whose stack passes through that library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\nleak:libpango-1.0.so\nleak:libharfbuzz.so\n";
}
#endif
