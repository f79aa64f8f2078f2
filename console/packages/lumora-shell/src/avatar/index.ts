export * from './gallery';
export { AvatarDialog, type AvatarDialogProps } from './AvatarDialog';
