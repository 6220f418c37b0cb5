// The daily quote in the real window: the quote comes from a stand-in quote service on 127.0.0.1 that
// answers the page's own origin, and "详解" hands the search address to the user's default browser.
import type { WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStandInQuoteService, type StandInQuoteService } from '../harness/quoteStandIn';
import { clickText, openFromSidebar } from '../harness/actions';
import { useStandInServices } from '../harness/pageSetup';
import { installStandInBrowser, launchTollen, makeDirs, type TollenApp, waitFor, waitForPage } from '../harness/tollen';

const quoteText = async (driver: WebDriver) =>
  driver.executeScript<string | null>(
    'return document.querySelector(\'[data-testid="quote-area"] p.font-serif\')?.textContent ?? null',
  );

describe('the daily quote in the real window', () => {
  let app: TollenApp;
  let service: StandInQuoteService;
  let openedAddresses: () => string[];

  beforeAll(async () => {
    service = await startStandInQuoteService('tollen://localhost');
    const dirs = makeDirs();
    openedAddresses = installStandInBrowser(dirs);
    app = await launchTollen({ dirs });
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
    await service?.close();
  });

  it('loads the quote from the service and sends the search for it to the default browser', async () => {
    const driver = app.driver;
    const content = '风雨之后见彩虹 & 晴天？😀';
    service.answer = { kind: 'json', body: { content } };
    // Only a web view under the driver's control takes a stand-in service; the page then stays in the
    // same document while the user moves to the tool, so the setting holds.
    await useStandInServices(driver, { quote: service.address });
    await openFromSidebar(driver, '每日一言');

    await waitFor(async () => (await quoteText(driver)) === content, 'the quote from the stand-in service');
    expect(service.requests).toHaveLength(1);
    const record = await driver.executeScript<string>('return localStorage.getItem("vexa_daily_quote_v2")');
    expect(JSON.parse(record).quote).toEqual({ content });

    service.answer = { kind: 'json', body: { content: '下一句来了。' } };
    await clickText(driver, 'button', '详解');

    const [address] = await waitFor(() => {
      const received = openedAddresses();
      return received.length > 0 ? received : undefined;
    }, 'the default browser to receive the search address');
    expect(address).toBe(`https://www.bing.com/?s=tollen&referrer_s=tollen&et=&q=${encodeURIComponent(`${content} `)}`);
    await waitFor(async () => (await quoteText(driver)) === '下一句来了。', 'the next quote after the search');
    expect(service.requests).toHaveLength(2);
    expect((await driver.getAllWindowHandles()).length).toBe(1);
    expect(await driver.getCurrentUrl()).toMatch(/^tollen:\/\/localhost\/[^?]*\?tool=daily-quote$/);
  });
});
