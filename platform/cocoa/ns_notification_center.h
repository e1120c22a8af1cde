// Stand-in for NSNotificationCenter and NSNotification. Installed when the
// library loads:
//   NSNotificationCenter
//     +defaultCenter        the process's center, never freed
//     -init                 a center of its own
//     -addObserver:selector:name:object:   the observer (not retained) is sent
//                           the selector ("v@:@") with the notification, for
//                           notifications of that name (nil: any name) from
//                           that object (nil: any object, compared by address)
//     -removeObserver:      every registration of the observer
//     -removeObserver:name:object:   those that match; nil matches any
//     -postNotification:, -postNotificationName:object:,
//     -postNotificationName:object:userInfo:
//   NSNotification
//     +notificationWithName:object:, +notificationWithName:object:userInfo:
//     -name, -object, -userInfo
//
// A post is synchronous: observers are sent the notification on the posting
// thread, in the order they registered. An observer registered during a post
// hears the next one; one removed during a post, by itself or by an earlier
// observer, is not sent it any more. Any thread may use a center.
#pragma once

#include "platform/objc/runtime.h"
