// The GSettings route of the desktop wallpaper: GNOME, Cinnamon and MATE.
//
// GIO ends the process on a schema or key it does not know, so nothing here names one before
// the schema source has confirmed it. The three desktops' background schemas differ only in
// how they name the picture: GNOME and Cinnamon take a file URI in "picture-uri" (GNOME 42 and
// later also "picture-uri-dark", used with the dark style), MATE a file name in
// "picture-filename". All three take "centered" and "stretched" in "picture-options".
#include <gio/gio.h>

#include <memory>

#include "platform/linux/DesktopWallpaper.h"

namespace glimmer {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

SchemaPtr LookUpSchema(std::string_view schema) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return nullptr;  // no schemas are installed at all
    }
    const std::string id(schema);
    return SchemaPtr(g_settings_schema_source_lookup(source, id.c_str(), TRUE));
}

// Whether key exists in schema and accepts value: setting a key that does not, aborts or is
// refused with a warning.
bool Accepts(GSettingsSchema* schema, const char* key, const char* value) {
    if (!g_settings_schema_has_key(schema, key)) {
        return false;
    }
    std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref> found(
        g_settings_schema_get_key(schema, key));
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(found.get()),
                              G_VARIANT_TYPE_STRING)) {
        return false;
    }
    GVariant* candidate = g_variant_ref_sink(g_variant_new_string(value));
    const bool inRange = g_settings_schema_key_range_check(found.get(), candidate) != FALSE;
    g_variant_unref(candidate);
    return inRange;
}

}  // namespace

bool GSettingsSchemaInstalled(std::string_view schema) {
    return LookUpSchema(schema) != nullptr;
}

Expected<Ok, Error> ApplyGSettingsWallpaper(std::string_view schema, const std::string& path,
                                            WallpaperStyle style) {
    const std::string where = "GSettings " + std::string(schema) + ": ";
    const SchemaPtr found = LookUpSchema(schema);
    if (!found) {
        return Fail(where + "the schema is not installed");
    }
    GError* failure = nullptr;
    const std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, &failure));
    if (!uri) {
        const std::string detail = failure != nullptr ? failure->message : "not an absolute path";
        g_clear_error(&failure);
        return Fail(where + detail);
    }
    const char* option = style == WallpaperStyle::Stretched ? "stretched" : "centered";
    struct Setting {
        const char* Key;
        const char* Value;
    };
    const Setting candidates[] = {
        {"picture-uri", uri.get()},
        {"picture-uri-dark", uri.get()},
        {"picture-filename", path.c_str()},
    };
    if (!Accepts(found.get(), "picture-options", option)) {
        return Fail(where + "no picture option \"" + option + "\"");
    }

    std::unique_ptr<GSettings, GObjectUnref> settings(
        g_settings_new_full(found.get(), nullptr, nullptr));
    // Delayed, so that the desktop sees the picture and its option change together.
    g_settings_delay(settings.get());
    int pictureKeys = 0;
    bool written = true;
    for (const Setting& setting : candidates) {
        if (Accepts(found.get(), setting.Key, setting.Value)) {
            written = g_settings_set_string(settings.get(), setting.Key, setting.Value) && written;
            ++pictureKeys;
        }
    }
    written = g_settings_set_string(settings.get(), "picture-options", option) && written;
    if (pictureKeys == 0 || !written) {
        g_settings_revert(settings.get());
        return Fail(where +
                    (pictureKeys == 0 ? "no picture key" : "the settings are not writable"));
    }
    g_settings_apply(settings.get());
    // The run may end right after F2 is released: the back end must have the values by then.
    g_settings_sync();
    return Ok{};
}

}  // namespace glimmer
