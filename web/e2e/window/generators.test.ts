// The content generators in the real window at its start size and a larger one: each tool's choices
// and result on screen together, the greeting's and the quote's marks where they belong, and the quote
// card's ornaments clear of its buttons. The quote comes from a stand-in service on 127.0.0.1.
import { By, Key, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { blessingTexts } from '../../tools/generators/BlessingGenerator/BlessingGenerator.content';
import { jokeList } from '../../tools/generators/RandomJoke/RandomJoke.content';
import { clickWhenReady, openFromSidebar } from '../harness/actions';
import { useStandInServices } from '../harness/pageSetup';
import { launchForSuite } from '../harness/suite';
import { waitFor, waitForPage } from '../harness/tollen';
import {
  type Box,
  expectShownTogether,
  outsideViewport,
  overlap,
  resizeWindow,
  type ToolLayout,
  WINDOW_SIZES,
} from '../harness/viewport';
import { startStandInQuoteService, type StandInQuoteService } from '../harness/quoteStandIn';

/**
 * The boxes of the characters of `selector`'s text, counted from its end (0 the last), with the content
 * area at its top.
 */
function characterBoxes(driver: WebDriver, selector: string, fromEnd: number[]): Promise<Box[]> {
  return driver.executeScript(
    `const [selector, fromEnd] = arguments;
     document.querySelector('main').scrollTo(0, 0);
     const walker = document.createTreeWalker(document.querySelector(selector), NodeFilter.SHOW_TEXT);
     const places = [];
     while (walker.nextNode()) {
       for (let at = 0; at < walker.currentNode.data.length; at++) places.push([walker.currentNode, at]);
     }
     return fromEnd.map((back) => {
       const [node, at] = places[places.length - 1 - back];
       const range = document.createRange();
       range.setStart(node, at);
       range.setEnd(node, at + 1);
       const { left, top, right, bottom } = range.getBoundingClientRect();
       return { left, top, right, bottom };
     });`,
    selector,
    fromEnd,
  );
}

/** The box of each element `selector` finds, in document order. */
function eachBox(driver: WebDriver, selector: string): Promise<Box[]> {
  return driver.executeScript(
    `return Array.from(document.querySelectorAll(arguments[0]), (element) => {
       const { left, top, right, bottom } = element.getBoundingClientRect();
       return { left, top, right, bottom };
     });`,
    selector,
  );
}

/**
 * Whether two character boxes stand on one line: the middle of each lies within the other's height (the
 * boxes of neighbouring lines may overlap a little where a face is taller than the line spacing).
 */
const sameLine = (a: Box, b: Box) => {
  const within = (box: Box, of: Box) => (box.top + box.bottom) / 2 > of.top && (box.top + box.bottom) / 2 < of.bottom;
  return within(a, b) && within(b, a);
};

describe('the generators at the window\'s sizes', () => {
  const suite = launchForSuite();
  let quotes: StandInQuoteService;

  beforeAll(async () => {
    quotes = await startStandInQuoteService('tollen://localhost');
    // Two lines beside the sidebar at the start size, one at the larger size.
    quotes.answer = { kind: 'json', body: { content: '星光不问赶路人，时光不负有心人。' } };
  });

  afterAll(async () => {
    await quotes?.close();
  });

  /** The greeting ends in its last character, a blank and the closing mark, which stays on its line. */
  const closingMarkOnLastLine = async (driver: WebDriver) => {
    const [closing, last] = await characterBoxes(driver, '[data-testid="blessing-text"]', [0, 2]);
    expect.soft(sameLine(closing, last), 'the closing mark on the line of the last character').toBe(true);
  };

  /** Draws a joke of 40 characters, three lines beside the sidebar at the start size (36 of the 48 are shorter). */
  const showJokeOfForty = async (driver: WebDriver) => {
    const index = jokeList.findIndex((joke) => joke.length === 40);
    await driver.executeScript('Math.random = () => arguments[0];', (index + 0.5) / jokeList.length);
    await clickWhenReady(driver, By.css('button:has(> .lucide-refresh-cw)'), 'the next-joke button');
    await waitFor(
      async () => (await driver.findElement(By.css('[data-testid="joke-text"]')).getText()) === jokeList[index],
      'the joke of 40 characters',
    );
  };

  const tools: ToolLayout[] = [
    {
      id: 'blessing-gen',
      heading: '祝福语生成',
      shown: { occasions: 'button[aria-pressed]', greeting: 'div:has(> [data-testid="blessing-text"])' },
      check: closingMarkOnLastLine,
    },
    {
      id: 'random-joke',
      heading: '每日一笑',
      use: showJokeOfForty,
      shown: {
        joke: 'div:has(> [data-testid="joke-text"])',
        buttons: 'button:has(> .lucide-refresh-cw), button:has(> .lucide-copy)',
      },
    },
    {
      id: 'random-nickname',
      heading: '随机网名生成',
      use: async (driver) => {
        await waitFor(async () => (await driver.findElements(By.css('main li'))).length === 10, 'ten names');
      },
      shown: { options: 'select', 'new batch': 'button:has(> .lucide-refresh-cw)', names: 'main li' },
    },
  ];

  it.each(WINDOW_SIZES)('show each tool\'s choices and result together at $width × $height', async ({ width, height }) => {
    const { driver } = suite.app;
    await resizeWindow(suite.app, width, height);

    await expectShownTogether(driver, tools);

    // The stand-in service is a global of the loaded page: the quote opens from the sidebar.
    await driver.get('tollen://localhost/index.html');
    await waitForPage(driver);
    await useStandInServices(driver, { quote: quotes.address });
    await openFromSidebar(driver, '每日一言');
    await waitFor(
      () =>
        driver.executeScript<boolean>(
          'return document.querySelector(\'[data-testid="quote-area"] p.font-serif\')?.textContent === "星光不问赶路人，时光不负有心人。"',
        ),
      'the quote',
    );
    const quoteShown = { quote: '[data-testid="quote-area"]', buttons: 'main button' };
    expect.soft(await outsideViewport(driver, quoteShown), 'daily-quote').toEqual([]);
    // The quote area's spans: the opening mark, then the closing one, which stays off the text.
    const [text] = await eachBox(driver, '[data-testid="quote-area"] p.font-serif');
    const [, closingMark] = await eachBox(driver, '[data-testid="quote-area"] span');
    expect.soft(overlap(closingMark, text), 'the closing mark over the text').toBe(false);
    const buttons = await eachBox(driver, 'main button');
    for (const ornament of await eachBox(driver, 'main .lucide-quote')) {
      expect.soft(buttons.some((button) => overlap(ornament, button)), 'a quote ornament behind a button').toBe(false);
    }
  });

  it('leaves no character alone on the last line of a wrapped greeting or tool card', async () => {
    const { driver } = suite.app;
    // The overview's card of the password tool, at the start size.
    await resizeWindow(suite.app, 800, 600);
    await driver.get('tollen://localhost/index.html');
    await waitForPage(driver);
    await waitFor(
      () =>
        driver.executeScript<boolean>(
          `const card = [...document.querySelectorAll('main button span')].find((span) => span.textContent === '生成高强度、安全的随机密码。');
           card?.setAttribute('data-wrap-probe', '');
           return card !== undefined;`,
        ),
      'the card of 密码生成',
    );
    // Counted from the end: the full stop, the last character "码" and the two before it. The box of a
    // character that ends a line can take in the break, so the last one is held against the one two
    // places before it.
    const [cardLast, , cardThirdLast] = await characterBoxes(driver, '[data-wrap-probe]', [1, 2, 3]);
    expect.soft(sameLine(cardLast, cardThirdLast), '"码" on the line of "机"').toBe(true);

    // A birthday greeting at the larger size; the draw is pinned to it.
    await resizeWindow(suite.app, 1280, 800);
    await openFromSidebar(driver, '祝福语');
    const index = blessingTexts.birthday.indexOf('祝你生日快乐！新的一岁，愿你勇敢做自己，活得闪闪发光。');
    await driver.executeScript('Math.random = () => arguments[0];', (index + 0.5) / blessingTexts.birthday.length);
    await clickWhenReady(driver, By.css('main button[aria-pressed]'), 'the birthday button');
    await waitFor(
      async () => (await driver.findElement(By.css('[data-testid="blessing-text"]')).getText()).includes('闪闪发光'),
      'the greeting that ends in 闪闪发光',
    );
    // The greeting ends in "。 ”" after its last character "光".
    const [greetingLast, , greetingThirdLast] = await characterBoxes(driver, '[data-testid="blessing-text"]', [3, 4, 5]);
    expect.soft(sameLine(greetingLast, greetingThirdLast), '"光" on the line of "闪"').toBe(true);
  });

  it('refuses random numbers with the minimum above the maximum: a message under the fields, the button off', async () => {
    const { driver } = suite.app;
    await resizeWindow(suite.app, 1280, 800);
    await driver.get('tollen://localhost/index.html');
    await waitForPage(driver);
    await openFromSidebar(driver, '随机数生成');
    const field = (label: string) =>
      waitFor(async () => (await driver.findElements(By.xpath(`//label[span[text()="${label}"]]//input`)))[0], label);
    const typeNumber = async (label: string, text: string) => {
      const input = await field(label);
      await input.click();
      await input.sendKeys(Key.chord(Key.CONTROL, 'a'));
      await input.sendKeys(text);
      await waitFor(async () => (await input.getAttribute('value')) === text, `${label} ${text}`);
    };
    const button = () => driver.findElement(By.xpath('//button[normalize-space()="开始生成"]'));
    const refusal = () =>
      driver.executeScript<string | null>('return document.querySelector(\'main [role="alert"]\')?.textContent ?? null');

    await typeNumber('最小值', '3');
    // At 1,280 × 800 the subtitle wraps beside the settings; its last character keeps company.
    const [last, beforeLast] = await characterBoxes(driver, 'main h2 + p', [0, 1]);
    expect.soft(sameLine(last, beforeLast), '"码" on the line of "机"').toBe(true);
    await typeNumber('最大值', '1');
    await typeNumber('生成数量', '1000');
    await waitFor(async () => (await refusal()) === '最小值不能大于最大值', 'the refusal under the fields');
    expect(await (await button()).isEnabled()).toBe(false);
    expect(await driver.findElements(By.css('main li'))).toHaveLength(0);

    await typeNumber('最小值', '1');
    await waitFor(async () => (await refusal()) === null && (await (await button()).isEnabled()), 'the button on again');
    await (await button()).click();
    await waitFor(async () => (await driver.findElements(By.css('main li div.flex-wrap > span'))).length === 1000, '1000 numbers');
    const drawn = await driver.executeScript<string[]>(
      'return Array.from(document.querySelectorAll("main li div.flex-wrap > span"), (chip) => chip.textContent)',
    );
    expect(new Set(drawn)).toEqual(new Set(['1']));
  });
});
