// The phone app's side of the shared store, as the host app writes it.
#pragma once

namespace host {

// The app group and key under which the phone app keeps the widget's record.
inline constexpr const char* kHostAppSuite = "group.com.quillon.zuvode-local-storage";
inline constexpr const char* kHostAppSnapshotKey = "nutritionWidgetSnapshot";

}  // namespace host
