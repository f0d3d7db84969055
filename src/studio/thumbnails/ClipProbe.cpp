/*
 * Reads a media file's first video frame and its length by pausing a GStreamer playbin on it.
 * ProbeClip builds the playbin, sends its video to an appsink limited to BGRx square-pixel frames
 * and its audio to a fakesink, pauses it, and lets WaitForPreroll watch the bus until the first
 * frame has arrived. After that it asks for the duration and pulls the prerolled sample, which
 * FrameImage copies into a QImage. The unique_ptr wrappers release the element, bus, messages and
 * sample. StoppedOnExit is declared after the playbin, so it runs first and sets the pipeline to
 * NULL before the last reference goes.
 */
#include "studio/thumbnails/ClipProbe.h"

#include <QFile>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <memory>
#include <string>

namespace glimmer::studio {

namespace {

// playbin's GstPlayFlags: video and audio only, no subtitles or visualisation.
constexpr guint PlayVideo = 1u << 0;
constexpr guint PlayAudio = 1u << 1;

// One deleter serves both Element and Bus, because gst_object_unref takes any GstObject as a
// gpointer.
struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using Element = std::unique_ptr<GstElement, ObjectUnref>;
using Bus = std::unique_ptr<GstBus, ObjectUnref>;

struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using Message = std::unique_ptr<GstMessage, MessageUnref>;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using Sample = std::unique_ptr<GstSample, SampleUnref>;

// The pipeline is stopped before it is released, on every path: a playbin released while
// paused would leave its streaming threads to be torn down by its last reference.
struct StoppedOnExit {
    // Not owned: the Element holding the playbin keeps the reference, and this object only
    // outlives its use because it is destroyed first.
    GstElement* Pipeline;
    ~StoppedOnExit() { gst_element_set_state(Pipeline, GST_STATE_NULL); }
};

// Returns the GError's text and frees both strings gst_message_parse_error allocates. The generic
// text covers a message that carries no GError.
std::string ErrorText(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error != nullptr ? error->message : "the file cannot be played";
    g_clear_error(&error);
    g_free(debug);
    return text;
}

// ProbeClip's caps ask for BGRx, four bytes per pixel. On little-endian machines that is the byte
// layout QImage::Format_RGB32 reads, so plane 0 is wrapped as it stands, using the frame's own
// stride.
Expected<QImage, Error> FrameImage(GstSample* sample) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        return Fail("the clip's frame has no usable format");
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        return Fail("the clip's frame cannot be read");
    }
    // The frame's memory belongs to GStreamer: the picture is a copy.
    const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                      GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                      GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    // The copy must be taken before the unmap: view points straight into the mapped buffer and
    // would dangle afterwards.
    QImage copy = view.copy();
    gst_video_frame_unmap(&frame);
    // QImage::copy returns a null image when it cannot allocate the pixels.
    if (copy.isNull()) {
        return Fail("out of memory");
    }
    return copy;
}

// Waits for the paused pipeline to have prerolled: true when it has, else error says why.
bool WaitForPreroll(GstBus* bus, const std::function<bool()>& cancelled,
                    std::chrono::milliseconds limit, std::string& error) {
    // Each pop waits at most one step, matching the 100 ms that waited grows by. Every non-null
    // message returns, so waited counts timeouts. A 15 s limit allows 150 pops, and a 250 ms limit
    // allows 3 (at 0, 100 and 200).
    const GstClockTime step = 100 * GST_MSECOND;
    for (std::chrono::milliseconds waited{0}; waited < limit;
         waited += std::chrono::milliseconds(100)) {
        // cancelled may be an empty std::function, which means never cancelled. It is checked once
        // per step, so a cancellation is noticed within about 100 ms.
        if (cancelled && cancelled()) {
            error = "cancelled";
            return false;
        }
        const Message message(gst_bus_timed_pop_filtered(
            bus, step,
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_EOS)));
        // A null message means the step timed out with nothing on the bus.
        if (!message) {
            continue;
        }
        switch (GST_MESSAGE_TYPE(message.get())) {
            case GST_MESSAGE_ERROR:
                error = ErrorText(message.get());
                return false;
            case GST_MESSAGE_EOS:
                error = "the file holds nothing to play";
                return false;
            // The filter lets only three types through, so this case is ASYNC_DONE: preroll has
            // finished.
            default:
                return true;
        }
    }
    // Whole seconds, truncated: a 1,500 ms limit reads "1 s".
    error = "the file did not open within " + std::to_string(limit.count() / 1000) + " s";
    return false;
}

}  // namespace

// gst_init_check returns at once when GStreamer is already initialised, so every call can make it.
Expected<ClipProbe, Error> ProbeClip(const QString& path, const std::function<bool()>& cancelled,
                                     std::chrono::milliseconds limit) {
    GError* initError = nullptr;
    if (!gst_init_check(nullptr, nullptr, &initError)) {
        std::string text = initError != nullptr ? initError->message : "unknown error";
        g_clear_error(&initError);
        return Fail("GStreamer cannot start: " + text);
    }
    GError* uriError = nullptr;
    // The path is converted to the local 8-bit file-name encoding, then made into an absolute file
    // URI. The returned string is freed with g_free on each path below.
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), &uriError);
    if (uri == nullptr) {
        g_clear_error(&uriError);
        return Fail("the file's name cannot be made an address");
    }
    Element playbin(gst_element_factory_make("playbin", nullptr));
    GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
    GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
    if (!playbin || videoSink == nullptr || audioSink == nullptr) {
        g_free(uri);
        if (videoSink != nullptr) {
            // A new element's reference is floating. Sinking it first lets the unref actually free
            // the sink that was never handed to playbin.
            gst_object_unref(gst_object_ref_sink(videoSink));
        }
        if (audioSink != nullptr) {
            gst_object_unref(gst_object_ref_sink(audioSink));
        }
        return Fail("GStreamer's playbin, appsink or fakesink is missing");
    }
    // Forcing BGRx with square pixels makes playbin convert and scale, so the frame's width and
    // height are already its display proportions.
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1");
    // Nothing is played in time: the sinks take what comes at once.
    g_object_set(videoSink, "caps", caps, "sync", FALSE, nullptr);
    // g_object_set keeps its own reference to the caps, so this reference can be dropped right
    // away.
    gst_caps_unref(caps);
    g_object_set(audioSink, "sync", FALSE, nullptr);
    // playbin takes its own references to the sinks.
    g_object_set(playbin.get(), "uri", uri, "video-sink", videoSink, "audio-sink", audioSink,
                 "flags", PlayVideo | PlayAudio, nullptr);
    g_free(uri);

    // Declared after playbin and before bus: bus is released first, then the pipeline is stopped,
    // then playbin is unreferenced.
    const StoppedOnExit stopped{playbin.get()};
    const Bus bus(gst_element_get_bus(playbin.get()));
    // PAUSED usually returns ASYNC, and WaitForPreroll then waits for completion. Only an
    // immediate failure is handled here.
    if (gst_element_set_state(playbin.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // The error message on the bus says why.
        const Message message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        return Fail(message ? ErrorText(message.get()) : "the file cannot be played");
    }
    std::string error;
    if (!WaitForPreroll(bus.get(), cancelled, limit, error)) {
        return Fail(error);
    }
    ClipProbe probe;
    gint64 duration = 0;
    // The query can fail, or give no positive value, when the length is unknown, and Duration then
    // stays 0. Nanoseconds become milliseconds by division: 90,000,000,000 ns gives 90,000 ms.
    if (gst_element_query_duration(playbin.get(), GST_FORMAT_TIME, &duration) && duration > 0) {
        probe.Duration = std::chrono::milliseconds(duration / GST_MSECOND);
    }
    // A timeout of 0 returns the prerolled sample at once, or null when the sink has none, as for
    // a file without video. FirstFrame then stays null.
    const Sample sample(gst_app_sink_try_pull_preroll(GST_APP_SINK(videoSink), 0));
    if (sample) {
        TRY_ASSIGN(probe.FirstFrame, FrameImage(sample.get()));
        // The size comes from the copied image, so it always matches FirstFrame.
        probe.FrameSize = probe.FirstFrame.size();
    }
    return probe;
}

}  // namespace glimmer::studio
