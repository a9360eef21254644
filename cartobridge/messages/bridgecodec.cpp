/*
 * Decodes tagged bytes into bridge values and encodes them again. A type byte is routed by range:
 * enumeration and record tags go to their own readers, and the rest goes to the standard codec.
 * Both readers first decode the value behind the tag, then fold over a type list to find the C++
 * type that owns the tag. Inner records and enumeration values are therefore already wrapped when
 * the outer list is converted. The side given at construction decides how strict reading is and
 * how integers are written.
 */
#include "cartobridge/messages/bridgecodec.h"

#include <string>

namespace cartobridge {

namespace {

template<class... T>
struct TypeList { };

using Enums = TypeList<PlatformMapKind, PlatformMapEmphasisStyle, PlatformMapElevationStyle,
                       PlatformUserTrackingMode, PlatformLineCap, PlatformLineJoin,
                       PlatformPOIMode, PlatformOverlayLevel, PlatformPointOfInterestCategory,
                       PlatformMapFeatureOptions, PlatformAnnotationIconType,
                       PlatformMapFeatureType>;

using Records = TypeList<PlatformCoordinate, PlatformCoordinateSpan, PlatformCoordinateRegion,
                         PlatformMapCamera, PlatformPoint, PlatformAnnotationIcon,
                         PlatformAnnotation, PlatformPolyline, PlatformPolygon, PlatformCircle,
                         PlatformTileOverlay, PlatformPointOfInterestFilter,
                         PlatformCameraZoomRange, PlatformMapConfiguration,
                         PlatformSnapshotOptions, PlatformMapViewCreationParams,
                         PlatformMapFeature>;

// Both bounds are inclusive: 129 to 140 spans the twelve entries of Enums, 141 to 157 the
// seventeen of Records. A type appended to a list needs its last tag raised as well, or readOfType
// hands the new tag to the base class.
constexpr std::uint8_t firstEnumTag = 129;
constexpr std::uint8_t lastEnumTag = 140;
constexpr std::uint8_t firstRecordTag = 141;
constexpr std::uint8_t lastRecordTag = 157;

// The tags run without gaps in the order of the lists above.
template<class... T>
constexpr bool enumTagsInOrder(TypeList<T...>)
{
    // The fold runs left to right, so the first type is compared with 129, the second with 130,
    // and the first mismatch ends it with false.
    std::uint8_t expected = firstEnumTag;
    return ((EnumTraits<T>::tag == expected++) && ...);
}
template<class... T>
constexpr bool recordTagsInOrder(TypeList<T...>)
{
    std::uint8_t expected = firstRecordTag;
    return ((T::tag == expected++) && ...);
}
static_assert(enumTagsInOrder(Enums{}));
static_assert(recordTagsInOrder(Records{}));

template<class... T>
engine::Value enumAtIndex(std::uint8_t tag, std::int64_t index, bool &known, TypeList<T...>)
{
    // The comma fold visits each listed type, but only the one whose tag matches converts the
    // index. An unknown index leaves known false and the result null, and the caller decides
    // whether that is an error.
    engine::Value result;
    known = false;
    ((EnumTraits<T>::tag == tag
          ? (void)[&] {
                if (auto value = enumFromIndex<T>(index)) {
                    known = true;
                    result = toValue(*value);
                }
            }()
          : (void)0),
     ...);
    return result;
}

template<class... T>
engine::Value recordFromList(std::uint8_t tag, const engine::ValueList &list, ReadMode mode,
                             TypeList<T...>)
{
    // At most one type matches because the tags are distinct, so fromList runs once, and its
    // DecodingError passes through to the caller.
    engine::Value result;
    ((T::tag == tag ? (void)(result = toValue(fromList<T>(list, mode))) : (void)0), ...);
    return result;
}

} // namespace

engine::Value BridgeCodec::readOfType(std::uint8_t type, engine::ByteReader &reader) const
{
    if (type >= firstEnumTag && type <= lastEnumTag)
        return readEnum(type, reader);
    if (type >= firstRecordTag && type <= lastRecordTag)
        return readRecord(type, reader);
    return StandardMessageCodec::readOfType(type, reader);
}

engine::Value BridgeCodec::readEnum(std::uint8_t tag, engine::ByteReader &reader) const
{
    const engine::Value raw = readValue(reader);
    // A null in place of the index reads as null on both sides; a required field holding it is
    // rejected later, in fieldFromValue.
    if (raw.isNull())
        return engine::Value();
    const auto index = raw.asInteger();
    if (!index) {
        throw engine::DecodingError("enumeration tag " + std::to_string(tag)
                                    + " followed by a value that is not an integer");
    }
    bool known = false;
    engine::Value value = enumAtIndex(tag, *index, known, Enums{});
    // The native side falls through here and returns null for an unknown index.
    if (!known && m_side == BridgeSide::ui) {
        throw engine::DecodingError("index " + std::to_string(*index)
                                    + " is outside the enumeration of tag "
                                    + std::to_string(tag));
    }
    return value;
}

engine::Value BridgeCodec::readRecord(std::uint8_t tag, engine::ByteReader &reader) const
{
    const engine::Value raw = readValue(reader);
    const auto *list = raw.asList();
    if (!list) {
        throw engine::DecodingError("record tag " + std::to_string(tag)
                                    + " followed by a value that is not a list");
    }
    // The mode governs only the conversion of this list; its elements were already decoded by
    // readValue above.
    const ReadMode mode = m_side == BridgeSide::ui ? ReadMode::strict : ReadMode::lenient;
    return recordFromList(tag, *list, mode, Records{});
}

bool BridgeCodec::writeCustom(engine::ByteWriter &writer, const engine::Value &value) const
{
    // This comes before the custom-value check so that even a small integer such as 5 takes a type
    // byte and eight bytes.
    if (m_side == BridgeSide::ui && value.isInteger()) {
        writer.putU8(Int64);
        writer.putI64(*value.asInteger());
        return true;
    }
    const auto *bridgeValue = dynamic_cast<const BridgeValue *>(value.asCustom());
    if (!bridgeValue)
        return false;
    // The tag goes first, since readOfType chooses the reader from it before the payload is read.
    writer.putU8(bridgeValue->tag());
    writeValue(writer, bridgeValue->payload());
    return true;
}

} // namespace cartobridge
