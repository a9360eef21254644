// The texts the emergency sheet and the Medical ID guide compose from profile records.

#include "app/screens/health/healthtext.h"

#include <QtTest>

// Feeds JSON records to the health text functions and compares the composed strings exactly, with
// their dashes, separators and spaces. The doctor and insurance lines run from a table: Qt Test
// calls the slot ending in _data first, then the test slot once for each row. The copy block is
// compared as one whole string, so a change in the order or wording of its lines fails too. Json
// is declared as a metatype because it is the type of a table column and is fetched back through
// QVariant.
Q_DECLARE_METATYPE(Json)

class HealthTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void doctorAndInsuranceRows_data()
    {
        QTest::addColumn<Json>("profile");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("insurance");
        QTest::newRow("empty") << Json::object() << QStringLiteral("None listed") << QStringLiteral("None listed");
        // A phone of two spaces counts as blank, so the name stands without a dash after it.
        QTest::newRow("name only") << Json{{"doctor_name", "Dr. Reis"}, {"doctor_phone", "  "}} << QStringLiteral("Dr. Reis")
                                   << QStringLiteral("None listed");
        QTest::newRow("both, member id only")
            << Json{{"doctor_name", "Dr. Reis"}, {"doctor_phone", "555"}, {"insurance_member_id", "M-1"}}
            << QStringLiteral("Dr. Reis — 555") << QStringLiteral("Member ID M-1");
        // Without a name the phone stands alone. The group is the JSON number 77, not a string,
        // and still has to appear as text.
        QTest::newRow("all insurance parts")
            << Json{{"doctor_phone", "555"}, {"insurance_provider", "Allianz"}, {"insurance_member_id", "M-1"},
                    {"insurance_group", 77}}
            << QStringLiteral("555") << QStringLiteral("Allianz · Member ID M-1 · Group 77");
        // The member ID and group need only a non-null value, not a filled one.
        QTest::newRow("blank id, null group")
            << Json{{"insurance_provider", " "}, {"insurance_member_id", ""}, {"insurance_group", nullptr}}
            << QStringLiteral("None listed") << QStringLiteral("Member ID ");
    }
    void doctorAndInsuranceRows()
    {
        QFETCH(Json, profile);
        QFETCH(QString, doctor);
        QFETCH(QString, insurance);
        QCOMPARE(health::doctorLine(profile), doctor);
        QCOMPARE(health::insuranceLine(profile), insurance);
    }

    void filledValuesKeepTheirSpaces()
    {
        // Blankness is judged apart from the value returned: "  nuts " comes back with its spaces,
        // while three spaces, a null and an absent key all give no value.
        const Json profile{{"allergies", "  nuts "}, {"health_history", "   "}, {"doctor_name", nullptr}};
        QCOMPARE(health::filledText(profile, "allergies"), std::optional<QString>(QStringLiteral("  nuts ")));
        QVERIFY(!health::filledText(profile, "health_history"));
        QVERIFY(!health::filledText(profile, "doctor_name"));
        QVERIFY(!health::filledText(profile, "missing"));
    }

    void copyBlock()
    {
        // Only a boolean true hides a medication: Secret is left out, but Iron stays because its
        // flag is the string "true". Iron's numeric dose and null schedule add nothing to its
        // line. Lia has no relation, yet the brackets stay.
        const Json reply{
            {"profile", {{"allergies", "Penicillin"}, {"doctor_name", "Dr. Reis"}, {"doctor_phone", "555"},
                         {"insurance_provider", "Allianz"}}},
            {"medications",
             {{{"name", "Ventolin"}, {"schedule", "As needed"}},
              {{"name", "Secret"}, {"dose", "5 mg"}, {"is_private", true}},
              {{"name", "Iron"}, {"dose", 5}, {"schedule", nullptr}, {"is_private", "true"}}}},
            {"contacts", {{{"name", "Rui"}, {"relation", "Brother"}, {"phone", "900"}}, {{"name", "Lia"}, {"phone", "901"}}}}};
        QCOMPARE(health::medicalIdCopyBlock(reply),
                 QStringLiteral("Allergies: Penicillin\n"
                                "Medical conditions: —\n"
                                "Medications:\n"
                                " - Ventolin — As needed\n"
                                " - Iron\n"
                                "Emergency contacts:\n"
                                " - Rui (Brother): 900\n"
                                " - Lia (): 901\n"
                                "Primary doctor: Dr. Reis"));
    }

    void copyBlockOfAnEmptyReply()
    {
        const QString empty = QStringLiteral("Allergies: —\nMedical conditions: —\nMedications:\nEmergency contacts:\n"
                                             "Primary doctor: —");
        QCOMPARE(health::medicalIdCopyBlock(Json::object()), empty);
        // Parts of the wrong type count as absent, so this gives the same text as an empty object.
        QCOMPARE(health::medicalIdCopyBlock(Json{{"profile", "text"}, {"medications", 3}, {"contacts", nullptr}}), empty);
    }
};

QTEST_GUILESS_MAIN(HealthTextTest)
#include "tst_healthtext.moc"
