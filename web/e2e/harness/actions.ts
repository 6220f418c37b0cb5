/**
 * What a user does in the real window, as WebDriver calls that allow for the quirks of WebKitGTK's
 * driver: it clicks only what is scrolled into view, it has no file chooser for a file input, and its
 * `clear()` and option picks pass React by (no input or change event).
 *
 *   await openFromSidebar(driver, '二维码生成');                       // the tool's sidebar entry
 *   await clickText(driver, 'button', '下载二维码');                  // once it is there and enabled
 *   await clickWhenReady(driver, By.css('[title="复制"]'), 'the copy button');
 *   await typeInto(driver, By.css('textarea'), '你好');
 *   await pickFiles(driver, [{ name: 'photo.png', type: 'image/png', bytes }]);   // the picture picker
 *   await chooseOption(driver, '#convert-target', 'image/webp');
 */
import { By, type Locator, type WebDriver, type WebElement } from 'selenium-webdriver';
import { waitFor } from './tollen';

/** WebKitGTK's driver does not scroll a half-hidden element into view before it clicks or types. */
async function scrolledIntoView(driver: WebDriver, element: WebElement): Promise<WebElement> {
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
  return element;
}

// True when no finite animation or transition is running on the page and `element` kept its place over
// two animation frames. The driver clicks at the point where it finds the element; while a fold or a
// slide is under way, that point belongs to another element by the time the click arrives.
const STEADY_SCRIPT = `
  const element = arguments[0];
  const done = arguments[arguments.length - 1];
  const moving = () =>
    document.getAnimations().some((animation) =>
      animation.playState === 'running' && animation.effect?.getTiming().iterations !== Infinity);
  const place = () => JSON.stringify(element.getBoundingClientRect());
  const before = place();
  requestAnimationFrame(() => requestAnimationFrame(() => done(element.isConnected && !moving() && place() === before)));`;

/** True when `element` stands still (see STEADY_SCRIPT). */
export async function isSteady(driver: WebDriver, element: WebElement): Promise<boolean> {
  return driver.executeAsyncScript<boolean>(STEADY_SCRIPT, element);
}

/**
 * Waits for the first element `locator` finds to be there, enabled, scrolled into view and standing
 * still, then clicks it. The element is looked up again on every try, so one that React replaced while
 * we waited is found anew.
 */
export async function clickWhenReady(driver: WebDriver, locator: Locator, what: string): Promise<void> {
  const element = await waitFor(async () => {
    const [found] = await driver.findElements(locator);
    if (!found || !(await found.isEnabled())) return undefined;
    await scrolledIntoView(driver, found);
    return (await isSteady(driver, found)) ? found : undefined;
  }, what);
  await element.click();
}

/** Clicks the `tag` element whose whole text is `text`, once it is there and enabled. */
export async function clickText(driver: WebDriver, tag: string, text: string): Promise<void> {
  await clickWhenReady(driver, By.xpath(`//${tag}[normalize-space(.)='${text}']`), `"${text}"`);
}

/** Clicks the sidebar entry named `name`, as a user opens a tool without leaving the page. */
export async function openFromSidebar(driver: WebDriver, name: string): Promise<void> {
  await clickWhenReady(driver, By.xpath(`//aside//button[normalize-space()="${name}"]`), `the sidebar entry "${name}"`);
}

/** Types `text` into the field `locator` finds, as key presses (characters of the BMP only, no "\n"). */
export async function typeInto(driver: WebDriver, locator: Locator, text: string): Promise<void> {
  const field = await waitFor(async () => (await driver.findElements(locator))[0], `the field ${String(locator)}`);
  await (await scrolledIntoView(driver, field)).sendKeys(text);
}

export interface PickedFile {
  name: string;
  type: string;
  bytes: Buffer;
}

/**
 * Gives the tool's picture picker (`[data-testid="image-picker-input"]`) files as a pick gives them:
 * the input's files are a DataTransfer's, then a change event.
 */
export async function pickFiles(driver: WebDriver, files: PickedFile[]): Promise<void> {
  const input = await waitFor(
    async () => (await driver.findElements(By.css('[data-testid="image-picker-input"]')))[0],
    'the picture picker',
  );
  await driver.executeScript(
    `const transfer = new DataTransfer();
     for (const file of arguments[1]) {
       const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
       transfer.items.add(new File([bytes], file.name, { type: file.type }));
     }
     arguments[0].files = transfer.files;
     arguments[0].dispatchEvent(new Event('change', { bubbles: true }));`,
    input,
    files.map(({ name, type, bytes }) => ({ name, type, base64: bytes.toString('base64') })),
  );
}

/** Sets the drop-down `selector` to `value` through the native setter and tells React with a change event. */
export async function chooseOption(driver: WebDriver, selector: string, value: string): Promise<void> {
  await driver.executeScript(
    `const select = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, arguments[1]);
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    selector,
    value,
  );
}
