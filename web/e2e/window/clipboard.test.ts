// The clipboard keeper in the real window: text that another program put on the X clipboard is read by
// the page on the user's click, saved, and found again after the program has been restarted.
import type { ChildProcess } from 'node:child_process';
import { By, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clickText } from '../harness/actions';
import { endClipboardOwner, ownClipboard } from '../harness/clipboard';
import { launchTollen, type TollenApp, waitFor } from '../harness/tollen';

const STORAGE_KEY = 'vexa_clipboard_history_v1';

async function showClipboardTool(driver: WebDriver): Promise<void> {
  await waitFor(async () => (await driver.getCurrentUrl()).startsWith('tollen://localhost/'), 'the page');
  await driver.get('tollen://localhost/index.html?tool=clipboard-tool');
  await waitFor(async () => (await driver.findElements(By.css('textarea'))).length === 1, 'the clipboard keeper');
}

describe('the clipboard keeper in the real window', () => {
  let app: TollenApp;
  let clipboardOwner: ChildProcess | undefined;

  beforeAll(async () => {
    app = await launchTollen();
  });

  afterAll(async () => {
    await app?.stop();
    await endClipboardOwner(clipboardOwner);
  });

  it('reads the X clipboard, saves the text and finds the record after a restart', async () => {
    const text = `\u526a\u8d34\u677f ${Date.now()}\n  second line`;
    clipboardOwner = await ownClipboard(text);

    await showClipboardTool(app.driver);
    await waitFor(
      () => app.driver.executeScript<string | null>(`return localStorage.getItem("${STORAGE_KEY}")`),
      'the empty list to be stored',
    );
    await clickText(app.driver, 'button', '读取剪贴板');
    const field = app.driver.findElement(By.css('textarea'));
    await waitFor(async () => (await field.getAttribute('value')) === text, 'the field to hold the clipboard text');

    await clickText(app.driver, 'button', '保存记录');
    await waitFor(async () => (await field.getAttribute('value')) === '', 'the field to empty after saving');
    const stored = await app.driver.executeScript<string>(`return localStorage.getItem("${STORAGE_KEY}")`);
    const records = JSON.parse(stored) as { id: number; text: string; timestamp: number }[];
    expect(records).toHaveLength(1);
    expect(stored).toBe(`[{"id":${records[0]!.id},"text":${JSON.stringify(text)},"timestamp":${records[0]!.id}}]`);

    await app.restart();
    await showClipboardTool(app.driver);
    const shown = await waitFor(async () => {
      const cards = await app.driver.findElements(By.css('li p'));
      return cards.length > 0 ? Promise.all(cards.map((card) => card.getAttribute('textContent'))) : undefined;
    }, 'the saved record after the restart');
    expect(shown).toEqual([text]);
    const heading = await app.driver.findElement(By.xpath('//h3[starts-with(normalize-space(), "历史记录")]')).getText();
    expect(heading).toBe('历史记录 (1)');
  });
});
