/**
 * What a user does in the real window, as WebDriver calls that allow for the quirks of WebKitGTK's
 * driver: it clicks only what is scrolled into view, and it has no file chooser for a file input.
 *
 *   await openFromSidebar(driver, '二维码生成');                  // the tool's sidebar entry
 *   await clickText(driver, 'button', '下载二维码');             // once it is there and enabled
 *   await pickFile(driver, 'photo.png', 'image/png', bytes);     // the tool's picture picker
 */
import { By, type WebDriver, type WebElement } from 'selenium-webdriver';
import { waitFor } from './tollen';

/** WebKitGTK's driver does not scroll a half-hidden element into view before it clicks. */
async function scrolledClick(driver: WebDriver, element: WebElement): Promise<void> {
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
  await element.click();
}

/** Clicks the sidebar entry named `name`, as a user opens a tool without leaving the page. */
export async function openFromSidebar(driver: WebDriver, name: string): Promise<void> {
  const entry = await waitFor(
    async () => (await driver.findElements(By.xpath(`//aside//button[normalize-space()="${name}"]`)))[0],
    `the sidebar entry "${name}"`,
  );
  await scrolledClick(driver, entry);
}

/** Waits for the `tag` element whose whole text is `text` to be there and enabled, then clicks it. */
export async function clickText(driver: WebDriver, tag: string, text: string): Promise<void> {
  const element = await waitFor(async () => {
    const found = await driver.findElements(By.xpath(`//${tag}[normalize-space(.)='${text}']`));
    return found.length > 0 && (await found[0].isEnabled()) ? found[0] : undefined;
  }, `"${text}"`);
  await scrolledClick(driver, element);
}

/**
 * Gives the tool's picture picker (`[data-testid="image-picker-input"]`) one file as a pick gives it:
 * the input's files are a DataTransfer's, then a change event.
 */
export async function pickFile(driver: WebDriver, name: string, type: string, bytes: Buffer): Promise<void> {
  const input = await waitFor(
    async () => (await driver.findElements(By.css('[data-testid="image-picker-input"]')))[0],
    'the picture picker',
  );
  await driver.executeScript(
    `const bytes = Uint8Array.from(atob(arguments[3]), (c) => c.charCodeAt(0));
     const transfer = new DataTransfer();
     transfer.items.add(new File([bytes], arguments[1], { type: arguments[2] }));
     arguments[0].files = transfer.files;
     arguments[0].dispatchEvent(new Event('change', { bubbles: true }));`,
    input,
    name,
    type,
    bytes.toString('base64'),
  );
}
