#pragma once
// Owning handles for GLib objects: one reference, dropped when the handle goes.
#include <glib-object.h>

#include <memory>

namespace corvanith::shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already holds.
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

// Owns one reference to a GVariant; sink a floating one before handing it over.
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace corvanith::shell
