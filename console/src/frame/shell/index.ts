export { AppShell, type AppShellProps, type AvatarMenuItem, type IdentityApi, type ShellAuth, type UserRecord } from './AppShell';
export { ConsoleFrame, createIdentityApi, type ConsoleFrameProps } from './ConsoleFrame';
export { APP_NAME, PRODUCT_ID } from './product';
