/*
 * Checks the document file format by encoding shapes and pens, decoding the bytes, and comparing
 * or damaging what lies between. A file is one header line with version, body length and checksum,
 * then a JSON body with an optional docParam and an array of shapes. Decode hands out new objects,
 * the parameter record first if there is one, and the receiver must delete them; Drawing, Decoded
 * and LargeDrawing do so in their destructors. WithHeader gives an altered body a matching header,
 * so that it reaches the checks behind the checksum.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "host/DocParam.h"
#include "platform/text/FileSystem.h"
#include "sim/documents/SimDocFile.h"
#include "sim/documents/SimEllipse.h"
#include "sim/documents/SimFilledShape.h"
#include "sim/documents/SimPolyline.h"
#include "sim/documents/SimRectangle.h"
#include "sim/documents/SimShape.h"
#include "sim/documents/SimTextShape.h"

namespace {

using sim::CSimDocFile;

// Every shape kind, with a pen list whose fields differ from the defaults.
struct Drawing {
    // The order polyline, rectangle, ellipse, text, filled shape matters: after decoding, the
    // parameter record takes index 0 and shape n is found at n + 1.
    Drawing() {
        tagPenPar pen;
        pen.m_strName = L"\u8F6E\u5ED3";
        pen.m_fSpeed = 123.25f;
        pen.m_dwColor = 0xFF7D7D;
        pen.m_nOpenDelay = -200;
        pen.m_bVarCornerDelay = true;
        pen.m_fStepLen = 0.02f;
        // Pen 0 keeps the defaults and pen 1 is the changed one, which is also the default pen.
        param = std::make_unique<CDocParam>(1, std::vector<tagPenPar>{tagPenPar{}, pen});
        shapes.push_back(new sim::CSimPolyline({{0, 0}, {10, 5}, {3, -2}}, true));
        shapes.push_back(new sim::CSimRectangle(RectF{-40, 30, 80, 60}));
        shapes.push_back(new sim::CSimEllipse({5, 5}, 3, 2));
        // A current value of 7 with four digits gives 0007, so behind the fixed part the text
        // reads LOT-0007.
        sim::tagTextElement serial;
        serial.m_nType = sim::tagTextElement::kSerial;
        serial.m_nCurrent = 7;
        serial.m_nStart = 1;
        serial.m_nEnd = 9;
        serial.m_nStep = 1;
        serial.m_nDigits = 4;
        shapes.push_back(new sim::CSimTextShape({-30, 10}, 8, {{0, L"LOT-"}, serial}));
        // The boundary is handed over and belongs to the filled shape, so it must not be put in
        // the list as well.
        shapes.push_back(new sim::CSimFilledShape(
            std::make_unique<sim::CSimEllipse>(tagPathPoint{25, -15}, 8, 8), 1.0));
        // One shape gets another pen and one is hidden, so that losing either property in a round
        // trip shows.
        dynamic_cast<sim::ISimShape*>(shapes[1])->SetPenIndex(1);
        dynamic_cast<sim::ISimShape*>(shapes[2])->SetVisible(false);
    }
    ~Drawing() { sim::DeleteShapes(shapes); }
    // Kept out of shapes because Encode takes it as an argument of its own; a decoded one sits in
    // the shape list instead.
    std::unique_ptr<CDocParam> param;
    std::vector<CBaseShape*> shapes;
};

// Owns what Decode hands out, so the shapes are deleted even when a failed ASSERT leaves the test
// early.
struct Decoded {
    ~Decoded() { sim::DeleteShapes(shapes); }
    std::vector<CBaseShape*> shapes;
};

TEST(DocFile, RoundTripsEveryShapeKindAndPenFieldByteForByte) {
    Drawing drawing;
    const std::string bytes = CSimDocFile::Encode(drawing.param.get(), drawing.shapes);
    Decoded decoded;
    std::string error;
    ASSERT_TRUE(CSimDocFile::Decode(bytes, decoded.shapes, error)) << error;
    // Five shapes and the parameter record.
    ASSERT_EQ(decoded.shapes.size(), 6u);

    // The parameter record comes back as the first entry of the shape list. The Encode at the end
    // is given nullptr and finds the record there, which is why its bytes can match.
    auto* param = dynamic_cast<CDocParam*>(decoded.shapes[0]);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->GetDefaultPen(), 1);
    ASSERT_EQ(param->GetPenList().size(), 2u);
    const tagPenPar& pen = param->GetPenList()[1];
    EXPECT_EQ(pen.m_strName, CString(L"\u8F6E\u5ED3"));
    EXPECT_EQ(pen.m_fSpeed, 123.25f);
    EXPECT_EQ(pen.m_dwColor, 0xFF7D7Du);
    EXPECT_EQ(pen.m_nOpenDelay, -200);
    EXPECT_TRUE(pen.m_bVarCornerDelay);
    // 0.02 has no exact binary form, so equality requires that enough digits are written to give
    // the same float back. 123.25 is exact and would survive a shorter notation.
    EXPECT_EQ(pen.m_fStepLen, 0.02f);

    EXPECT_EQ(decoded.shapes[2]->GetPenIndex(), 1);
    EXPECT_FALSE(decoded.shapes[3]->IsVisible());
    EXPECT_EQ(decoded.shapes[4]->GetShapeKind(), CBaseShape::kKindText);
    EXPECT_EQ(dynamic_cast<sim::CSimTextShape*>(decoded.shapes[4])->GetText(), L"LOT-0007");
    EXPECT_EQ(decoded.shapes[5]->GetShapeKind(), CBaseShape::kKindFilled);
    // The fill lines must be there after loading, not just the boundary and the spacing.
    EXPECT_FALSE(dynamic_cast<sim::CSimFilledShape*>(decoded.shapes[5])->GetFillShapes().empty());

    // Saving what was loaded gives the same bytes: nothing is lost or reordered.
    EXPECT_EQ(CSimDocFile::Encode(nullptr, decoded.shapes), bytes);
}

TEST(DocFile, ADocumentWithoutParameterRecordLoadsWithoutOne) {
    Drawing drawing;
    Decoded decoded;
    std::string error;
    // The rectangle is lent to Encode and stays with the drawing. With no parameter record in
    // front, it comes back at index 0.
    ASSERT_TRUE(CSimDocFile::Decode(CSimDocFile::Encode(nullptr, {drawing.shapes[1]}),
                                    decoded.shapes, error));
    ASSERT_EQ(decoded.shapes.size(), 1u);
    EXPECT_EQ(decoded.shapes[0]->GetShapeKind(), sim::kKindRectangle);
}

// A file with a valid header around any body, so that body faults get past the checksum.
std::string WithHeader(const std::string& body, int version = 1) {
    // 64 bytes are enough: 11 for the tag and its blank, at most 11 for the version, 20 for the
    // size, 8 for the checksum, two blanks, the line end and the closing null make 54.
    char header[64];
    std::snprintf(header, sizeof header, "MARKUI-ORZ %d %zu %08x\n", version, body.size(),
                  sim::Crc32(body));
    return header + body;
}

TEST(DocFile, RefusesDamagedFilesAndHandsOutNothing) {
    Drawing drawing;
    const std::string good = CSimDocFile::Encode(drawing.param.get(), drawing.shapes);
    std::string flipped = good;
    // One bit changes in the middle, well past the header line. The length stays right, so the
    // checksum has to notice it.
    flipped[flipped.size() / 2] ^= 0x01;
    struct Case {
        std::string bytes;
        std::string error;
    };
    // The rows go from the outside in: tag, header line, length, checksum, version, JSON, then
    // single shapes and pens. From the version row on, WithHeader supplies a correct length and
    // checksum, so the named fault is the only reason to refuse. Several values lie just past a
    // limit: pen 256 where 255 is the last, one point where a polyline needs two, a serial number
    // that starts at 5 and ends at 1.
    const Case cases[] = {
        {"", "is not a document file"},
        {"PK\x03\x04 zip", "is not a document file"},
        {"MARKUI-ORZ one two three\n{}", "is damaged: bad header line"},
        {"MARKUI-ORZ 1 2 0000000", "is damaged: bad header line"},
        {good.substr(0, good.size() - 10), "is damaged: the body has"},
        {good + "x", "is damaged: the body has"},
        {flipped, "is damaged: checksum mismatch"},
        {WithHeader("{\"shapes\": []}", 2), "was written by a newer version (2) of the program"},
        {WithHeader("{\"shapes\": [}"), "is damaged: the body is not a JSON object"},
        {WithHeader("{}"), "is damaged: \"shapes\" is missing or not an array"},
        {WithHeader("{\"shapes\": [{\"kind\": 99}]}"), "is damaged: shape 0: unknown kind 99"},
        {WithHeader("{\"shapes\": [{\"kind\": 1, \"points\": [[0, 0]]}]}"),
         "is damaged: shape 0: \"points\" must be an array of at least 2 points"},
        {WithHeader("{\"shapes\": [{\"kind\": 2, \"rect\": [0, 0, -1, 1]}]}"),
         "is damaged: shape 0: \"rect\" has a negative width or height"},
        {WithHeader("{\"shapes\": [{\"kind\": 2, \"pen\": 256, \"rect\": [0, 0, 1, 1]}]}"),
         "is damaged: shape 0: \"pen\" is not a pen number 0..255"},
        {WithHeader("{\"shapes\": [{\"kind\": 13, \"origin\": [0, 0], \"height\": 1, "
                    "\"elements\": [{\"type\": 1, \"current\": 1, \"digits\": 2, \"start\": 5, "
                    "\"end\": 1, \"step\": 1}]}]}"),
         "is damaged: shape 0: a serial number needs start <= end and step >= 1"},
        {WithHeader("{\"shapes\": [{\"kind\": 15, \"hatch\": 1, \"boundary\": {\"kind\": 1, "
                    "\"points\": [[0, 0], [1, 1]]}}]}"),
         "is damaged: shape 0: \"boundary\" must be a closed polyline, a rectangle or an ellipse"},
        {WithHeader("{\"docParam\": {\"defaultPen\": 0, \"pens\": [{\"RUNSPEED\": \"fast\"}]}, "
                    "\"shapes\": []}"),
         "is damaged: pen 0: pen member \"RUNSPEED\" has the wrong type"},
        // Beyond the float range a pen value would load as infinity and be saved as null.
        {WithHeader("{\"docParam\": {\"defaultPen\": 0, \"pens\": [{\"RUNSPEED\": 1e300}]}, "
                    "\"shapes\": []}"),
         "is damaged: pen 0: pen member \"RUNSPEED\" has the wrong type"},
        // Far from the origin, adding the hatch spacing no longer changes y.
        {WithHeader("{\"shapes\": [{\"kind\": 15, \"hatch\": 1, \"boundary\": {\"kind\": 2, "
                    "\"rect\": [0, 1e17, 10, 10]}}]}"),
         "is damaged: shape 0: boundary: \"rect\" holds a value that is not a number within"},
        {WithHeader("{\"shapes\": [{\"kind\": 1, \"points\": [[0, 0], [2e6, 1]]}]}"),
         "is damaged: shape 0: \"points\" holds an entry that is not [x, y]"},
        {WithHeader("{\"shapes\": [{\"kind\": 13, \"origin\": [0, -2e6], \"height\": 1, "
                    "\"elements\": []}]}"),
         "is damaged: shape 0: \"origin\" must be [x, y] with coordinates within +-1e6 mm"},
    };
    for (const Case& c : cases) {
        Decoded decoded;
        std::string error;
        EXPECT_FALSE(CSimDocFile::Decode(c.bytes, decoded.shapes, error)) << c.error;
        // Compares only the start of the message, since some go on with details such as the length
        // found.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // A refusal must not hand out part of a document, or the caller would own shapes it does
        // not expect.
        EXPECT_TRUE(decoded.shapes.empty());
    }
}

TEST(DocFile, SampleDocumentsLoadThroughTheFileUtility) {
    CSimDocFile files;
    // The static LoadOrz works through this registered object. It is a local, so it has to be
    // unregistered before the test ends, or a later LoadOrz would reach a destroyed object.
    CFileUtil::SetImpl(&files);
    for (const char* name : {"plate.orzx", "logo.orz", "serial.orzx"}) {
        Decoded decoded;
        const CString path = CString(MARKUI_SOURCE_DIR "/sim/sample/docs/") + CString(name);
        EXPECT_TRUE(CFileUtil::LoadOrz(path, decoded.shapes)) << name;
        // The parameter record and at least one shape.
        ASSERT_GE(decoded.shapes.size(), 2u);
        EXPECT_EQ(decoded.shapes[0]->GetShapeKind(), CBaseShape::kKindDocParam);
    }
    Decoded none;
    EXPECT_FALSE(CFileUtil::LoadOrz(L"/no/such/file.orz", none.shapes));
    EXPECT_EQ(files.LastError(), L"cannot read /no/such/file.orz");
    CFileUtil::SetImpl(nullptr);
}

}  // namespace

namespace {

// Bodies changed at random but with a valid header get past the checksum and reach the schema
// checks: each must either load or be refused with a message, never crash or leak.
TEST(DocFile, RandomlyAlteredBodiesAreLoadedOrRefusedCleanly) {
    Drawing drawing;
    const std::string file = CSimDocFile::Encode(drawing.param.get(), drawing.shapes);
    const std::string body = file.substr(file.find('\n') + 1);
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(20261222);
    // JSON punctuation, digits and the letters of true, false and null keep many altered bodies
    // close to valid, so they get deeper into the checks. The last two are a control character and
    // a byte that UTF-8 never contains.
    const std::string alphabet = "{}[]\",:-.0123456789eEtrufalsn \x01\xff";
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string altered = body;
        // Makes one to three edits. Each overwrites a byte, so the length stays the same, and two
        // edits may hit the same place.
        for (int edits = 1 + random() % 3; edits > 0; --edits) {
            altered[random() % altered.size()] = alphabet[random() % alphabet.size()];
        }
        // Made anew in each round, so the shapes of an accepted body are deleted before the next
        // one.
        Decoded decoded;
        std::string error;
        if (!CSimDocFile::Decode(WithHeader(altered), decoded.shapes, error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(decoded.shapes.empty());
        }
    }
    // An accepted round is no failure, as another digit in a coordinate is still valid. At least
    // one refusal shows that the edits do reach the checks.
    EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

// A drawing large enough to be encoded and decoded in slices: every kind, over and over.
struct LargeDrawing {
    // Gives five shapes per copy, so 1001 copies make 5005.
    explicit LargeDrawing(int copies) {
        for (int i = 0; i < copies; ++i) {
            for (CBaseShape* shape : drawing.shapes) {
                // A shape is copied by encoding it alone and decoding the bytes. Without a
                // parameter record, the new shape is at index 0.
                std::vector<CBaseShape*> one{shape};
                Decoded copy;
                std::string error;
                EXPECT_TRUE(
                    CSimDocFile::Decode(CSimDocFile::Encode(nullptr, one), copy.shapes, error));
                // Each copy lies elsewhere, so a slice lost, repeated or out of order would change
                // the bytes. The last of 1001 copies moves by 125 and -300, well within the limit
                // for coordinates.
                dynamic_cast<sim::ISimShape*>(copy.shapes[0])->Move(i * 0.125, -i * 0.3);
                shapes.push_back(copy.shapes[0]);
                // The shape now belongs to shapes. Without the clear, the destructor of copy would
                // delete it too.
                copy.shapes.clear();
            }
        }
    }
    ~LargeDrawing() { sim::DeleteShapes(shapes); }
    Drawing drawing;
    std::vector<CBaseShape*> shapes;
};

std::string BodyOf(const std::string& file) {
    // Without a line end, find gives npos, and npos + 1 wraps to 0, so the whole text would come
    // back.
    return file.substr(file.find('\n') + 1);
}

TEST(DocFile, LargeDocumentsAreWrittenAsTheSerializerWritesTheWholeBody) {
    // These give 5, 1500 and 5005 shapes, from a small document to a large one.
    for (int copies : {1, 300, 1001}) {
        LargeDrawing large(copies);
        // The cast gives both entries one type, as the list needs. The body is checked with and
        // without docParam.
        for (CDocParam* param : {large.drawing.param.get(), static_cast<CDocParam*>(nullptr)}) {
            const std::string body = BodyOf(CSimDocFile::Encode(param, large.shapes));
            // Parsing the body and writing it again in one piece gives the serializer's own
            // layout, so a comma or indent gone wrong between two slices would show as a
            // difference.
            EXPECT_EQ(body, sim::Json::parse(body).dump(1) + "\n") << copies << " copies";
        }
    }
}

TEST(DocFile, LargeDocumentsReadBackToTheSameBytes) {
    LargeDrawing large(1001);
    const std::string file = CSimDocFile::Encode(large.drawing.param.get(), large.shapes);
    Decoded decoded;
    std::string error;
    ASSERT_TRUE(CSimDocFile::Decode(file, decoded.shapes, error)) << error;
    ASSERT_EQ(decoded.shapes.size(), large.shapes.size() + 1);
    EXPECT_EQ(decoded.shapes[0]->GetShapeKind(), CBaseShape::kKindDocParam);
    // Steps of 997 look at six shapes, 0 to 4985. As 997 leaves 2 when divided by 5, the first
    // five are of five different kinds. The comparison of bytes below covers the rest.
    for (size_t i = 0; i < large.shapes.size(); i += 997) {
        EXPECT_EQ(decoded.shapes[i + 1]->GetShapeKind(), large.shapes[i]->GetShapeKind()) << i;
    }
    EXPECT_EQ(CSimDocFile::Encode(nullptr, decoded.shapes), file);

    // Any layout of the same JSON reads the same.
    const std::string compact = sim::Json::parse(BodyOf(file)).dump();
    Decoded fromCompact;
    ASSERT_TRUE(CSimDocFile::Decode(WithHeader(compact), fromCompact.shapes, error)) << error;
    EXPECT_EQ(CSimDocFile::Encode(nullptr, fromCompact.shapes), file);
}

// Faults far into a large body are found and named as in a small one.
TEST(DocFile, LargeDamagedDocumentsAreRefusedWithTheFaultNamed) {
    LargeDrawing large(1001);
    const std::string body = BodyOf(CSimDocFile::Encode(large.drawing.param.get(), large.shapes));
    sim::Json json = sim::Json::parse(body);
    sim::Json unknownKind = json;
    // Entry 4321 of 5005 lies far inside the array. The message must count from the start of the
    // document, not of a slice.
    unknownKind["shapes"][4321] = {{"kind", 99}};
    sim::Json badPen = json;
    badPen["docParam"]["pens"][1]["RUNSPEED"] = "fast";
    std::string unclosed = body;
    // Everything before the last closing bracket still reads well, so the fault shows only at the
    // end.
    unclosed.erase(unclosed.rfind(']'), 1);
    std::string twoArrays = body;
    // The last brace closes the whole body, so a second member named shapes follows the good one.
    // Its entry 0 has kind 98, and a message naming shape 0 proves that this array was the one
    // read.
    twoArrays.insert(twoArrays.rfind('}'), ", \"shapes\": [{\"kind\": 98}]");
    const std::pair<std::string, std::string> cases[] = {
        {unknownKind.dump(1), "is damaged: shape 4321: unknown kind 99"},
        {badPen.dump(), "is damaged: pen 1: pen member \"RUNSPEED\" has the wrong type"},
        {unclosed, "is damaged: the body is not a JSON object"},
        {body.substr(0, body.size() / 2), "is damaged: the body is not a JSON object"},
        // The last of two members of a name counts, as the whole parser has it.
        {twoArrays, "is damaged: shape 0: unknown kind 98"},
    };
    for (const auto& [damaged, message] : cases) {
        Decoded decoded;
        std::string error;
        EXPECT_FALSE(CSimDocFile::Decode(WithHeader(damaged), decoded.shapes, error)) << message;
        EXPECT_EQ(error.substr(0, message.size()), message);
        // Thousands of good shapes may come before the fault, and none of them may be left in the
        // list.
        EXPECT_TRUE(decoded.shapes.empty());
    }
}

}  // namespace
