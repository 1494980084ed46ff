#!/usr/bin/env python3
"""`lumaro-ps3 edit` in headless Chromium driven by Selenium: a translator's session, key by key,
and what reaches the file on disk."""
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

TOOL = os.environ["LUMARO_PS3_TOOL"]
SOURCE = os.environ["LUMARO_SOURCE_DIR"]
SHOTS = os.environ.get("LUMARO_EDIT_SHOTS", "")

# A few texts, another section and a foreign key that every save must keep byte for byte, and a
# text with everything a page must escape.
FIXTURE = (
    b"; kept as it is\r\n"
    b"[Other]\r\n"
    b"foo = bar \r\n"
    b"[ExpPrintingSystem3]\r\n"
    b"sdxBtnOK=OK\r\n"
    b"sdxBtnCancel=Abbrechen\r\n"
    b"sdxPrintDialogCaption=Drucken\r\n"
    b"sdxMenuFile=&Datei\r\n"
    b"sdxOutOfResources=<b>bold</b> </script><script>document.title='hacked'</script>\r\n"
    b"sdxNotInTheCatalogue=kept\r\n"
    b"sdxBtnHelp=Hilfe\r\n"
)


def chromium():
    given = os.environ.get("LUMARO_CHROMIUM")
    return given if given else shutil.which("chromium")


class TEditServer:
    """`lumaro-ps3 edit FILE` running, with the address it printed."""

    def __init__(self, path, cwd=None):
        self.process = subprocess.Popen([TOOL, "edit", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        if not ready:
            self.process.kill()
            raise RuntimeError("lumaro-ps3 edit printed no address")
        line = self.process.stdout.readline().decode()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=[0-9a-f]{64}", line)
        if not found:
            self.process.kill()
            raise RuntimeError("no address in: %r %r" % (line, self.process.stderr.read()))
        self.address = found.group(0)
        self.port = int(found.group(1))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            self.process.wait(20)
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


class EditorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix="lumaro-edit-profile-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium()
        for a in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-dev-shm-usage", "--hide-scrollbars", "--window-size=1400,1000",
                  "--user-data-dir=" + cls.profile):
            options.add_argument(a)
        if os.geteuid() == 0:  # the browser's sandbox refuses to start as root
            options.add_argument("--no-sandbox")
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lumaro-edit-")
        self.path = os.path.join(self.dir, "de.ini")
        with open(self.path, "wb") as f:
            f.write(FIXTURE)
        self.servers = []

    def tearDown(self):
        for s in self.servers:
            s.stop()
        self.driver.delete_all_cookies()
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- helpers ---
    def serve(self, path=None, cwd=None):
        server = TEditServer(path or self.path, cwd)
        self.servers.append(server)
        return server

    def open_page(self, server):
        self.driver.get(server.address)
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.editor") == "ready")
        self.driver.execute_script("localStorage.clear()")

    def wait_for(self, condition, what="the condition", timeout=10):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(condition)
        except TimeoutException:
            self.fail("timed out waiting for " + what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def control(self, key, fixed=True):
        return self.driver.find_element(
            By.CSS_SELECTOR, '.c[data-key="%s"]%s' % (key, "[data-fixed]" if fixed else ""))

    def click(self, element):
        self.js("arguments[0].scrollIntoView({block: 'center'})", element)
        element.click()

    def edit(self, key, text):
        self.click(self.control(key))
        return self.type_text(text)

    def type_text(self, text):
        area = self.driver.find_element(By.ID, "ed-text")
        self.wait_for(lambda d: d.switch_to.active_element == area, "the text to take the focus")
        area.send_keys(Keys.CONTROL, "a")
        area.send_keys(Keys.DELETE)
        area.send_keys(text)
        return area

    def settled(self):
        """The server's answer to what was typed last has arrived and been shown."""
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.pending") == "no", "the answer")

    def read(self):
        with open(self.path, "rb") as f:
            return f.read()

    # --- tests ---
    def test_a_caption_made_too_long_is_marked_then_fixed_and_saved_with_the_keyboard_as_one_line(self):
        server = self.serve()
        self.open_page(server)
        cancel = self.control("sdxBtnCancel")
        self.assertEqual(cancel.get_attribute("data-fit"), "yes")
        area = self.edit("sdxBtnCancel", "Abbrechen und alle Eingaben verwerfen")
        self.wait_for(lambda d: cancel.get_attribute("data-fit") == "no", "the long caption to be marked")
        self.wait_for(lambda d: "does not fit" in d.find_element(By.ID, "ed-width").text)
        self.assertEqual(cancel.text, "Abbrechen und alle Eingaben verwerfen")
        if SHOTS:
            self.driver.save_screenshot(os.path.join(SHOTS, "editor-fixture.png"))
        area.send_keys(Keys.CONTROL, "a")
        area.send_keys("Abbruch")
        self.wait_for(lambda d: cancel.get_attribute("data-fit") == "yes", "the fixed caption to fit")
        self.wait_for(lambda d: d.find_element(By.ID, "ed-unsaved").text == "1")
        self.assertEqual(self.read(), FIXTURE, "nothing is written before the save")
        area.send_keys(Keys.CONTROL, "s")
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.saves") == "1", "the save")
        self.assertEqual(self.read(), FIXTURE.replace(b"sdxBtnCancel=Abbrechen\r\n", b"sdxBtnCancel=Abbruch\r\n"))
        self.assertEqual(self.driver.find_element(By.ID, "ed-unsaved").text, "0")
        self.assertIn("Saved 1 text", self.driver.find_element(By.ID, "ed-status").text)

    def test_a_character_the_code_page_lacks_is_refused_with_the_reason(self):
        server = self.serve()
        self.open_page(server)
        area = self.edit("sdxBtnOK", "Gut \u2192")
        self.wait_for(lambda d: "has no equivalent in WINDOWS-1252" in d.find_element(By.ID, "ed-refused").text,
                      "the refusal")
        self.assertIn("\u2192", self.driver.find_element(By.ID, "ed-refused").text)
        self.wait_for(lambda d: area.get_attribute("value") == "Gut ", "the refused character to go")
        self.assertNotIn("\u2192", self.control("sdxBtnOK").text)
        # What was accepted before it is still there, and saves.
        area.send_keys("!")
        self.wait_for(lambda d: d.find_element(By.ID, "ed-refused").text == "")
        area.send_keys(Keys.CONTROL, "s")
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.saves") == "1", "the save")
        self.assertEqual(self.read(), FIXTURE.replace(b"sdxBtnOK=OK\r\n", b"sdxBtnOK=Gut !\r\n"))

    def test_a_change_on_disk_since_the_page_loaded_is_not_overwritten_and_a_reload_is_offered(self):
        server = self.serve()
        self.open_page(server)
        area = self.edit("sdxBtnHelp", "Hilfe!")
        self.wait_for(lambda d: d.find_element(By.ID, "ed-unsaved").text == "1")
        changed = FIXTURE.replace(b"sdxBtnOK=OK", b"sdxBtnOK=Okay")
        with open(self.path, "wb") as f:
            f.write(changed)
        area.send_keys(Keys.CONTROL, "s")
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.conflict") == "yes", "the conflict")
        banner = self.driver.find_element(By.ID, "ed-banner")
        self.assertTrue(banner.is_displayed())
        self.assertIn("changed on disk since this page was loaded", banner.text)
        self.assertEqual(self.read(), changed)
        self.driver.find_element(By.ID, "ed-banner-yes").click()  # Reload
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.offer") == "1",
                      "the kept edit to be offered after the reload")
        self.assertEqual(self.control("sdxBtnOK").text, "Okay")
        self.driver.find_element(By.ID, "ed-banner-yes").click()  # Restore
        self.wait_for(lambda d: d.find_element(By.ID, "ed-unsaved").text == "1")
        self.assertEqual(self.control("sdxBtnHelp").text, "Hilfe!")

    def test_the_server_gone_keeps_the_edits_for_the_next_session(self):
        server = self.serve()
        self.open_page(server)
        self.click(self.control("sdxPrintDialogCaption", fixed=False))
        self.type_text("Ausdrucken")
        self.wait_for(lambda d: d.find_element(By.ID, "ed-unsaved").text == "1")
        self.assertEqual(server.stop(), 0)
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.server") == "gone", "the page to notice")
        self.assertIn("1 unsaved edit is kept in this browser", self.driver.find_element(By.ID, "ed-banner").text)
        self.assertEqual(self.read(), FIXTURE)
        again = self.serve()
        self.assertEqual(again.port, server.port, "the same file is served at the same origin")
        self.driver.get(again.address)
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.offer") == "1", "the offer")
        self.driver.find_element(By.ID, "ed-banner-yes").click()
        self.wait_for(lambda d: d.find_element(By.ID, "ed-unsaved").text == "1")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, '.cap .c[data-key="sdxPrintDialogCaption"]').text,
                         "Ausdrucken")

    def test_keyboard_moves_search_and_live_counts(self):
        server = self.serve()
        self.open_page(server)
        counts = lambda: (self.driver.find_element(By.ID, "ed-translated").text,
                          self.driver.find_element(By.ID, "ed-untranslated").text)
        self.assertEqual(counts(), ("5", "1091"))  # OK is left equal; the unknown key counts for nothing
        area = self.edit("sdxBtnOK", "Gut")
        self.wait_for(lambda d: counts() == ("6", "1090"), "the counts to follow the typing")
        first = self.js("return document.querySelector('.c.ed-current').dataset.key")
        area.send_keys(Keys.ALT, Keys.ARROW_DOWN)
        self.wait_for(lambda d: d.execute_script("return document.querySelector('.c.ed-current').dataset.key") != first)
        # Next untranslated: a text the file does not hold.
        self.driver.switch_to.active_element.send_keys(Keys.ALT, "u")
        key = self.js("return document.querySelector('.c.ed-current').dataset.key")
        self.assertNotEqual(self.js("return document.querySelector('.c.ed-current').dataset.state"), "translated", key)
        # Next with a problem: the accelerator of sdxMenuFile taken away.
        self.click(self.control("sdxMenuFile", fixed=False))
        self.type_text("Datei")
        self.settled()
        self.assertIn("accelerator marks '&' differ", self.driver.find_element(By.ID, "ed-problems").text)
        self.click(self.control("sdxBtnOK"))
        self.driver.switch_to.active_element.send_keys(Keys.ALT, "p")
        current = lambda: self.js("return document.querySelector('.c.ed-current').dataset.key")
        seen = set()
        for _ in range(40):
            seen.add(current())
            if current() == "sdxMenuFile":
                break
            self.driver.switch_to.active_element.send_keys(Keys.ALT, "p")
        self.assertIn("sdxMenuFile", seen)
        search = self.driver.find_element(By.ID, "ed-search")
        search.send_keys("Drucken")
        shown = self.js("return Array.from(document.querySelectorAll('.c[data-key]'))"
                        ".filter(c => c.getClientRects().length).map(c => c.dataset.key)")
        self.assertTrue(shown)
        self.assertEqual(set(shown), {"sdxPrintDialogCaption"})
        search.clear()
        search.send_keys("sdxbtnhelp")
        shown = self.js("return Array.from(document.querySelectorAll('.c[data-key]'))"
                        ".filter(c => c.getClientRects().length).map(c => c.dataset.key)")
        self.assertEqual(set(shown), {"sdxBtnHelp"})

    def test_markup_from_the_file_shows_as_text(self):
        server = self.serve()
        self.open_page(server)
        self.assertNotEqual(self.driver.title, "hacked")
        text = "<b>bold</b> </script><script>document.title='hacked'</script>"
        self.assertEqual(self.control("sdxOutOfResources", fixed=False).text, text)
        self.assertEqual(self.js("return document.querySelectorAll('.c b').length"), 0)
        self.click(self.control("sdxOutOfResources", fixed=False))
        self.assertEqual(self.driver.find_element(By.ID, "ed-text").get_attribute("value"), text)
        area = self.driver.find_element(By.ID, "ed-text")
        area.send_keys(" <i>x</i>")
        self.wait_for(lambda d: d.find_element(By.ID, "ed-unsaved").text == "1")
        self.assertEqual(self.js("return document.querySelectorAll('.c i, .c b').length"), 0)

    @unittest.skipUnless(SHOTS, "no folder for the screenshot")
    def test_screenshot_of_the_german_translation_being_edited(self):
        folder = os.path.join(self.dir, "full")
        os.mkdir(folder)
        shutil.copyfile(os.path.join(SOURCE, "examples", "translations", "de.ini"), os.path.join(folder, "de.ini"))
        server = self.serve("de.ini", cwd=folder)
        self.open_page(server)
        self.edit("sdxBtnHelp", "&Hilfe zu diesem Dialog")
        button = self.control("sdxBtnHelp")
        self.wait_for(lambda d: button.get_attribute("data-fit") == "no")
        self.settled()
        self.js("window.scrollTo(0, 0); document.getElementById('ed-panel').scrollIntoView({block: 'center'})")
        png = os.path.join(SHOTS, "editor-de.png")
        self.driver.save_screenshot(png)
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
