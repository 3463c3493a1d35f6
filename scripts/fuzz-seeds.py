#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets in tests/fixtures/fuzz/<target>/: the JSON
samples that the unit tests already hold (raw string literals that read as JSON), the
documents profile fixture, and a few hand-made reports, files and requests. Run it again
after the tests gain samples; files are named by their content, so nothing is doubled."""
import hashlib
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
TESTS = ROOT / "tests"
OUT = TESTS / "fixtures" / "fuzz"
RAW = re.compile(r'R"\((.*?)\)"', re.S)


def put(target, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder = OUT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def json_literals(*files):
    found = []
    for name in files:
        text = (TESTS / name).read_text(encoding="utf-8")
        for literal in RAW.findall(text):
            try:
                json.loads(literal)
            except ValueError:
                continue
            found.append(literal)
    return found


def main():
    for literal in json_literals("platform/JsonTest.cpp", "computers/BranchDbTest.cpp", "core/ProfileTextTest.cpp"):
        put("json", literal)
    put("json", '{"a":[1,-0.5e+10,true,false,null,"\\u00e9\\ud83d\\ude00\\n"],"a":{}}')

    for literal in json_literals("sources/SyncroAssetTest.cpp", "sources/SyncroFieldReportTest.cpp"):
        if literal.lstrip().startswith("{"):
            put("syncro_asset", literal)

    for literal in json_literals("sources/ScreenConnectLiveTest.cpp"):
        put("screenconnect_live", literal)
        put("screenconnect_live", literal.encode() + b"\0SessionID = 'C-3'")

    for literal in json_literals("computers/ComputerStoreTest.cpp", "computers/ComputerFilterTest.cpp"):
        value = json.loads(literal)
        if isinstance(value, list):
            literal = json.dumps({"computers": value})
        put("computer_store", literal)

    for literal in json_literals("computers/BranchDbTest.cpp"):
        put("branch_db", literal)
    put("branch_db", "\ufeff" + json.dumps({
        "version": 1, "next_id": 4,
        "branches": [{"id": 1, "parent_id": 0, "name": "Oslo"}, {"id": 2, "parent_id": 1, "name": "Front"},
                     {"id": 3, "parent_id": 2, "name": "Back"}],
        "asset_branch_tags": [{"asset_key": "syncro:12", "tags": "Oslo > Front; %Customer%"}],
        "asset_notes": [{"asset_key": "id:9", "tags": ["a", "b"], "description": "Desk"}]}, indent=2))

    put("next_visit", "\ufeff" + json.dumps({"items": [
        {"id": "1f0c6d8e-1111-4c3b-9d2e-0123456789ab", "customer_key": "customer:7", "customer_name": "Acme",
         "title": "Toner", "notes": "line1\nline2", "person_name": "Anna", "asset_key": "syncro:12",
         "asset_name": "PC-12", "not_before": "2026-03-20", "status": "open", "created_by_name": "Kari",
         "created_at": "2026-03-14T09:26:53.120+01:00", "updated_by_name": "", "done_by_name": "", "done_at": "",
         "done_note": ""},
        {"id": "b2", "title": "Caf\u00e9", "status": "done", "done_at": "2026-03-15T10:00:00.000Z"}]}, indent=2))
    put("next_visit", '{"items":[{"id":"a1","title":"Gone","status":"dropped"},5]}')

    for literal in json_literals("checklists/server/ChecklistRunsTest.cpp"):
        put("checklist_runs", literal)
    put("checklist_runs", json.dumps({"runs": [
        {"id": "r1", "checklist_id": "c1", "title": "New PC", "instance_key": "syncro:12", "computer_name": "PC-12",
         "status": "done", "started_at": "2026-03-14T09:00:00.000+01:00", "started_by_name": "Anna",
         "completed_at": "2026-03-14T10:00:00Z", "technician_name": "Kari", "steps_done": 2, "steps_total": 3,
         "steps": [{"step_id": "s1", "text": "Updates", "ticked": True, "ticked_by_name": "Anna",
                    "result": "ok", "result_by_name": "Anna"}]},
        {"id": "r2", "checklist_id": "c1", "technician_name": "Per", "completed_at": "2025-12-31T23:59:59+14:00",
         "steps_done": 1, "steps_total": 1}]}))

    profile = (TESTS / "fixtures" / "profile-full.json").read_bytes()
    put("profile", profile)
    put("profile", "{}")
    for literal in json_literals("core/SharedCollectionsTest.cpp"):
        put("share_body", literal)
    put("share_body", json.dumps({
        "collections": [{"id": "{C0000000-0000-0000-0000-000000000001}", "name": "Shared", "items": [
            {"root": "{A0000000-0000-0000-0000-000000000001}", "path": "Offers/2026.docx"},
            {"webId": "w1", "webName": "Portal", "webUrl": "https://portal.example/"}]}],
        "checklists": [{"id": "{B0000000-0000-0000-0000-000000000009}", "title": "New PC", "steps": []}],
        "folders": [], "notes": [{"root": "{A0000000-0000-0000-0000-000000000001}", "path": "a.txt", "text": "Hi"}]}))

    put("screenconnect_report",
        "\ufeffSession ID;Name;Company;Location;GuestMachineName ;GuestLastActivityTime;IsGuestConnected\r\n"
        "ABC-1;Front Desk;\"Smith; \"\"Sons\"\"\";Main St;FD-PC01;3/5/2024 2:22:16 PM;True\r\n"
        "\"def-2\";\"Lab\r\nPC\";Acme;;LAB-7;2024-03-06T10:00:00+01:00;0\r\n;;;;;;\r\n")
    put("screenconnect_report",
        "name,CustomProperty1,CustomProperty2,GuestMachineName,GuestMachineDomain,GuestOperatingSystemName,"
        "GuestOperatingSystemVersion,GuestProcessorName,GuestSystemMemoryTotalMegabytes,Count,"
        "GuestMachineSerialNumber,GuestHardwareNetworkAddress,GuestConnected,LastConnectedTime,GuestInfoUpdateTime\n"
        "Reception, Acme ,HQ,REC-01,ACME,Windows 11 Pro,10.0.22631,Intel i5,16384,3,"
        "SN-123,\"00-1a-2b-3c-4d-5e;aa:bb:cc:dd:ee:01\",1,3/5/2024 2:22:16 PM,3/6/2024 8:00:00 AM\n")
    put("screenconnect_report",
        "SessionID,Name,Company,IsGuestConnected,Count,GuestLastActivityTime,MacAddress,GuestOperatingSystemName\n"
        "s1,PC,Alpha,,0,3/5/2024 1:00:00 PM,00:11:22:33:44:55,\n"
        "S1,Other name,Beta,true,x,12/31/1999 11:59:59 PM,66:77:88:99:AA:BB,Linux\n"
        "s1,PC,Alpha,no,2,3/6/2024 1:00:00 PM,00:11:22:33:44:55,Windows\n")
    put("screenconnect_report", "Name\tGuestMachineName\tCompany\nReception\tREC-01\tAcme\nLonely\t\tZed\n")

    put("ini", "; settings\n[General]\nLook=Dark\nZoom = 125 \n\n[SyncroFields]\nDiskTotal=properties.disk\n"
               "line without equals\n[general]\nlook=Light\n")
    put("ini", b"\xef\xbb\xbfTop=1\r\n[A]\r\nk=v=w\r[B]\nx=\n" + b"\0A\0k\0 new\r\nvalue ")
    put("ini", b"[Window]\nLeft=10\n\0Window\0Top\0 20 ")

    for query in ["front desk", "acme | !windows", "\"main st\" & pc", "m\u00fcller", "!", "|||", "\u0130 \ufb01le",
                  "\U0001F600"]:
        put("search", query)
        put("search", query.encode() + b"\0FRONT-DESK-01 \xf0\x9f\x98\x80 m\xc3\xbcller")

    for flags, path, body in [(0, "/api/v1/computers/1001/notes", '{"tags":["a"],"description":"Desk"}'),
                              (2, "/api/v1/computers/../../x/notes", '{"tags":[]}'),
                              (0, "/api/v1/computers", ""), (0, "/api/v1/summary", ""),
                              (0, "/api/v1/computers/1001/custom-fields", ""),
                              (1, "/api/v1/computers/7/reload", ""), (0, "/api/v1/sync", "{}")]:
        put("local_backend", bytes([flags]) + path.encode() + b"\0" + body.encode())

    for text in ["", "AAAA", "bm90IHNlYWxlZA==", "secret \u00e9", "  c2VjcmV0  \n", "=" * 8]:
        put("unprotect", text)


if __name__ == "__main__":
    main()
